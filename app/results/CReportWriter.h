#pragma once
// Saves the results as a PDF report (one A4 page, text kept as text), a PNG of
// the audiogram, or the session's CSV file. Each returns false when the file
// could not be written.
#include <QString>
#include <optional>

class CResultSession;
class QBuffer;

class CReportWriter {
public:
    // baseline may be null.
    static bool WritePdf(const QString& path, const CResultSession& current, const CResultSession* baseline);
    static bool WritePng(const QString& path, const CResultSession& current, const CResultSession* baseline);
    static bool WriteCsv(const QString& path, const CResultSession& session);

private:
    // Paints the page with the chart dChartShare of the page's width high; gives
    // how far the text runs past the page's bottom, as a share of its width
    // (negative when it ends above), or nothing when it could not be painted.
    static std::optional<double> PaintPdf(QBuffer& buffer, const CResultSession& current,
                                          const CResultSession* baseline, double dChartShare);
};
