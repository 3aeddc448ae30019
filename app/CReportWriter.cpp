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
#include "GuidedResults.h"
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

// Wraps the text within the width; returns the new top.
double DrawWrapped(QPainter& painter, double dTop, double dWidth, const QString& text)
{
    const double dGap = painter.fontMetrics().height() * 0.3;
    const QRectF used = painter.boundingRect(QRectF(0.0, dTop + dGap / 2.0, dWidth, 1e6),
                                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    painter.drawText(used, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    return used.bottom() + dGap / 2.0;
}

// Stands out in red and bold, marked as a warning.
double DrawVerdict(QPainter& painter, double dTop, double dWidth, const QString& verdict)
{
    painter.save();
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(CResultSummary::SHIFT_COLOR);
    dTop = DrawWrapped(painter, dTop, dWidth, QStringLiteral("▲ 有意な変化あり: ") + verdict);
    painter.restore();
    return dTop;
}

double DrawTable(QPainter& painter, double dTop, double dWidth, const CResultTable& table)
{
    const double dRowHeight = painter.fontMetrics().height() * 1.5;
    const double dFirst = dWidth * 0.1;
    const double dCell = (dWidth - dFirst) / static_cast<double>(table.m_rows.front().size() - 1);
    for (std::size_t nRow = 0; nRow < table.m_rows.size(); ++nRow) {
        const QStringList& row = table.m_rows[nRow];
        const bool bGrey = !table.m_bComparable && nRow >= CResultTable::FIRST_DIFFERENCE_ROW &&
                           nRow < CResultTable::END_DIFFERENCE_ROW;
        double x = 0.0;
        for (int i = 0; i < row.size(); ++i) {
            const QRectF cell(x, dTop, i == 0 ? dFirst : dCell, dRowHeight);
            painter.setPen(QPen(Qt::black, 0));
            painter.drawRect(cell);
            painter.setPen(bGrey ? CAudiogramPainter::BASELINE_COLOR : QColor(Qt::black));
            painter.drawText(cell, Qt::AlignCenter, row[i]);
            x += cell.width();
        }
        dTop += dRowHeight;
    }
    painter.setPen(Qt::black);
    return dTop;
}

// The lower half: the table with any differences, the averages, the comparison
// and the details of both sessions.
// How far the guided test's answers can be trusted, under its results.
double DrawGuidedFigures(QPainter& painter, double y, double dWidth, const GuidedFigures& figures)
{
    y = DrawLine(painter, y, dWidth, QStringLiteral("ガイド付き測定の信頼性"));
    for (const QString& line : GuidedFigureLines(figures))
        y = DrawLine(painter, y, dWidth, line);
    for (const QString& line : GuidedVerdictText(figures).split(QLatin1Char('\n')))
        y = DrawLine(painter, y, dWidth, line);
    return y;
}

void DrawLowerHalf(QPainter& painter, double y, double dWidth, const CResultSession& current,
                   const CResultSession* baseline)
{
    y = DrawTable(painter, y, dWidth, CResultTable(current, baseline));
    y = DrawLine(painter, y, dWidth, CResultSummary::Averages(current));
    if (baseline != nullptr) {
        y = DrawWrapped(painter, y, dWidth, CResultSummary::Comparison(current, *baseline));
        const QString verdict = CResultSummary::ShiftVerdict(current, *baseline);
        if (!verdict.isEmpty())
            y = DrawVerdict(painter, y, dWidth, verdict);
    }
    for (const QString& line : CHearingSummary::Lines(current))
        y = DrawLine(painter, y, dWidth, line);
    if (current.m_guided)
        y = DrawGuidedFigures(painter, y, dWidth, *current.m_guided);
    y = DrawLine(painter, y, dWidth, QString());
    y = DrawLine(painter, y, dWidth, QStringLiteral("測定の詳細"));
    y = DrawWrapped(painter, y, dWidth, CResultSummary::SessionDate(current));
    y = DrawWrapped(painter, y, dWidth, CResultSummary::SoundOutput(current.m_info));
    y = DrawWrapped(painter, y, dWidth, CResultSummary::RateAndInterval(current.m_info));
    if (baseline == nullptr)
        return;
    y = DrawLine(painter, y, dWidth, QStringLiteral("基準の測定 (灰色)"));
    y = DrawWrapped(painter, y, dWidth, CResultSummary::SessionDate(*baseline));
    y = DrawWrapped(painter, y, dWidth, CResultSummary::SoundOutput(baseline->m_info));
    DrawWrapped(painter, y, dWidth, CResultSummary::RateAndInterval(baseline->m_info));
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
    y = DrawLine(painter, y, dWidth, CResultSummary::SessionDate(current));
    const QRectF chart(0.0, y, dWidth, dWidth * 0.55);
    CAudiogramPainter(chart).Paint(painter, current, baseline);
    painter.setFont(font);
    DrawLowerHalf(painter, chart.bottom() + dWidth * 0.03, dWidth, current, baseline);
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
