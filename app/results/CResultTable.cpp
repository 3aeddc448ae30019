#include "CResultTable.h"

namespace {

QStringList ListOf(const std::string& first, const std::vector<std::string>& rest)
{
    QStringList list{QString::fromStdString(first)};
    for (const std::string& text : rest)
        list << QString::fromStdString(text);
    return list;
}

} // namespace

CResultTable::CResultTable(const ReportTable& table)
{
    m_rows.push_back(ListOf(table.header.front(), {table.header.begin() + 1, table.header.end()}));
    m_tips.emplace_back();
    m_greyed.push_back(false);
    for (const ReportRow& row : table.rows) {
        m_rows.push_back(ListOf(row.label, row.cells));
        m_tips.push_back(ListOf(std::string(), row.tips));
        m_greyed.push_back(row.bGreyed);
    }
}
