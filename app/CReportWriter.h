#pragma once
// Saves the results as a PDF report (one A4 page, text kept as text), a PNG of
// the audiogram, or the session's CSV file. Each returns false when the file
// could not be written.
#include <QString>

class CResultSession;
class QIODevice;

class CReportWriter {
public:
    // baseline may be null.
    static bool WritePdf(const QString& path, const CResultSession& current, const CResultSession* baseline);
    static bool WritePng(const QString& path, const CResultSession& current, const CResultSession* baseline);
    static bool WriteCsv(const QString& path, const CResultSession& session);

private:
    static bool PaintPdf(QIODevice& device, const CResultSession& current, const CResultSession* baseline);
};
