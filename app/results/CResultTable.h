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
    // Relative dB with one decimal; out-of-range results as ">60.0" or "<0.0";
    // a tone that stayed below the slider's level marked with RAMP_MARK, a
    // masked threshold with MASKED_MARK, a dilemma or a possible shadow with
    // DOUBT_MARK.
    static QString LevelText(const ResultRecord& record);
    // The same marks on a level of another scale (dB HL).
    static QString MarkedLevel(const ResultRecord& record, double dLevel);
    // How the result was taken, and why a marked one is below the slider.
    static QString HowTaken(const ResultRecord& record);

    static const QString RAMP_MARK;
    // A dB HL whose offset the profile did not hold but estimated (6000 Hz).
    static const QString ESTIMATED_MARK;
    static const QString MASKED_MARK;
    static const QString DOUBT_MARK;

    std::vector<QStringList> m_rows;
    // False when the baseline cannot be compared: its difference rows are then
    // shown greyed, with the reason.
    bool m_bComparable;
    // The rows of differences, one per ear; rows of hearing levels may follow.
    static constexpr int FIRST_DIFFERENCE_ROW = 3;
    static constexpr int END_DIFFERENCE_ROW = FIRST_DIFFERENCE_ROW + 2;
    // The tooltip of each cell of m_rows; empty where there is nothing to say.
    std::vector<QStringList> m_tips;
};
