#include "CResultSummary.h"

#include <QStringList>

const QColor CResultSummary::SHIFT_COLOR(200, 0, 0);

QString CResultSummary::Text(const std::string& text)
{
    return QString::fromStdString(text);
}

QString CResultSummary::Lines(const std::vector<std::string>& lines)
{
    QStringList list;
    for (const std::string& line : lines)
        list << Text(line);
    return list.join(QLatin1Char('\n'));
}
