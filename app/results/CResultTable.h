#pragma once
// The report's table as rows of text for a grid, the same for the window and
// the PDF: a header row of frequencies and the average, then each row of the
// model with its label first.
#include <QString>
#include <QStringList>
#include <vector>

#include "ReportModel.h"

class CResultTable {
public:
    explicit CResultTable(const ReportTable& table);

    std::vector<QStringList> m_rows;
    // The tooltip of each cell of m_rows; empty where there is nothing to say.
    std::vector<QStringList> m_tips;
    // Rows of differences that cannot be compared are shown greyed.
    std::vector<bool> m_greyed;
};
