#pragma once
// The results as a grid of text, the same for the window and the PDF: a header
// row of frequencies and the four-frequency average, the right ear's row, the
// left ear's row, with a baseline one row of differences per ear, and with a
// calibration profile one row of hearing levels per ear (its average: 4分法B).
#include <QString>
#include <QStringList>
#include <vector>

class CResultSession;
struct ResultRecord;

class CResultTable {
public:
    CResultTable(const CResultSession& current, const CResultSession* baseline);

    // The ear of the first two rows after the header.
    static int EarOfRow(int nRow);
    // Relative dB with one decimal; out-of-range results as ">60.0" or "<0.0".
    static QString LevelText(const ResultRecord& record);

    std::vector<QStringList> m_rows;
};
