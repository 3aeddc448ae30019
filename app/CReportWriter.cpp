#include "CReportWriter.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include "CAudiogramPainter.h"
#include "CResultSession.h"
#include "CHearingSummary.h"
#include "CResultSummary.h"
#include "CResultTable.h"
#include "PdfRadicalNames.h"
#include "SessionCsv.h"

namespace {

constexpr int kPdfResolution = 300;
const QSize kPngSize(1600, 900);

// Draws lines of text from top, each as high as the font's line; returns the new top.
double DrawLine(QPainter& painter, double dTop, double dWidth, const QString& text)
{
    const double dHeight = painter.fontMetrics().height() * 1.3;
    painter.drawText(QRectF(0.0, dTop, dWidth, dHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
    return dTop + dHeight;
}

double DrawTable(QPainter& painter, double dTop, double dWidth, const CResultTable& table)
{
    const double dRowHeight = painter.fontMetrics().height() * 1.5;
    const double dFirst = dWidth * 0.1;
    const double dCell = (dWidth - dFirst) / static_cast<double>(table.m_rows.front().size() - 1);
    painter.setPen(QPen(Qt::black, 0));
    for (const QStringList& row : table.m_rows) {
        double x = 0.0;
        for (int i = 0; i < row.size(); ++i) {
            const QRectF cell(x, dTop, i == 0 ? dFirst : dCell, dRowHeight);
            painter.drawRect(cell);
            painter.drawText(cell, Qt::AlignCenter, row[i]);
            x += cell.width();
        }
        dTop += dRowHeight;
    }
    return dTop;
}

} // namespace

bool CReportWriter::WritePdf(const QString& path, const CResultSession& current, const CResultSession* baseline)
{
    QBuffer pdf;
    if (!pdf.open(QIODevice::WriteOnly) || !PaintPdf(pdf, current, baseline))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = WithKanjiForRadicals(pdf.data());
    return file.write(bytes) == bytes.size() && file.commit();
}

bool CReportWriter::PaintPdf(QIODevice& device, const CResultSession& current, const CResultSession* baseline)
{
    QPdfWriter writer(&device);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    writer.setResolution(kPdfResolution);
    writer.setTitle(QStringLiteral("聴力測定の結果"));
    writer.setCreator(QStringLiteral("Velmora"));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const double dWidth = writer.width();
    QFont font(QStringLiteral("MS UI Gothic"));
    font.setPointSizeF(16.0);
    painter.setFont(font);
    double y = DrawLine(painter, 0.0, dWidth, QStringLiteral("聴力測定の結果"));
    font.setPointSizeF(10.0);
    painter.setFont(font);
    y = DrawLine(painter, y, dWidth, QStringLiteral("日時: ") + CResultSummary::DateTime(current.m_info.startTime));
    y = DrawLine(painter, y, dWidth, CResultSummary::SoundOutput(current.m_info));
    y = DrawLine(painter, y, dWidth, CResultSummary::RateAndInterval(current.m_info));
    const QRectF chart(0.0, y, dWidth, dWidth * 0.55);
    CAudiogramPainter(chart).Paint(painter, current, baseline);
    painter.setFont(font);
    y = DrawTable(painter, chart.bottom() + dWidth * 0.03, dWidth, CResultTable(current, baseline));
    y = DrawLine(painter, y, dWidth, CResultSummary::Averages(current));
    if (baseline != nullptr)
        y = DrawLine(painter, y, dWidth, CResultSummary::Comparison(current, *baseline));
    for (const QString& line : CHearingSummary::Lines(current))
        y = DrawLine(painter, y, dWidth, line);
    return painter.end();
}

bool CReportWriter::WritePng(const QString& path, const CResultSession& current, const CResultSession* baseline)
{
    QImage image(kPngSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        CAudiogramPainter(QRectF(QPointF(0, 0), kPngSize)).Paint(painter, current, baseline);
    }
    return image.save(path, "PNG");
}

bool CReportWriter::WriteCsv(const QString& path, const CResultSession& session)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const std::string text = SessionToCsv(session);
    file.write(text.data(), static_cast<qint64>(text.size()));
    return file.commit();
}
