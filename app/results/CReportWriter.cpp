#include "CReportWriter.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <algorithm>
#include <optional>

#include "CAudiogramPainter.h"
#include "CResultSession.h"
#include "CHearingSummary.h"
#include "CMaskingSummary.h"
#include "CResultSummary.h"
#include "RoomTexts.h"
#include "GuidedResults.h"
#include "CResultTable.h"
#include "PdfRadicalNames.h"
#include "SessionCsv.h"

namespace {

constexpr int kPdfResolution = 300;
const QSize kPngSize(1600, 900);
// Of each half of the page's width, the share a column of details fills.
constexpr double kColumnShare = 0.95;
// The chart's height as a share of the page's width, and the least it gives
// up to text that would otherwise run off the page.
constexpr double kChartShare = 0.55;
constexpr double kMinChartShare = 0.3;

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
// Bold, in the shift's colour.
double DrawAlert(QPainter& painter, double dTop, double dWidth, const QString& text)
{
    painter.save();
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(CResultSummary::SHIFT_COLOR);
    dTop = DrawWrapped(painter, dTop, dWidth, text);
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

// How far a guided test's answers can be trusted.
double DrawGuidedFigures(QPainter& painter, double y, double dWidth, const GuidedFigures& figures)
{
    y = DrawLine(painter, y, dWidth, QStringLiteral("ガイド付き測定の信頼性"));
    for (const QString& line : GuidedFigureLines(figures))
        y = DrawWrapped(painter, y, dWidth, line);
    return DrawWrapped(painter, y, dWidth, GuidedVerdictText(figures));
}

// When and how the session was measured and, for a guided test, how far its
// answers can be trusted; returns the new top.
double DrawDetails(QPainter& painter, double y, double dWidth, const QString& title, const CResultSession& session)
{
    y = DrawLine(painter, y, dWidth, title);
    y = DrawWrapped(painter, y, dWidth, CResultSummary::SessionDate(session));
    y = DrawWrapped(painter, y, dWidth, CResultSummary::SoundOutput(session.m_info));
    y = DrawWrapped(painter, y, dWidth, CResultSummary::RateAndInterval(session.m_info));
    if (!session.m_guided)
        return y;
    y = DrawGuidedFigures(painter, y, dWidth, *session.m_guided);
    for (const QString& line : NoiseLines(session))
        y = DrawWrapped(painter, y, dWidth, line);
    return y;
}

// The lower half: the table with any differences, the averages, the comparison
// and the details of both sessions; returns its bottom.
double DrawLowerHalf(QPainter& painter, double y, double dWidth, const CResultSession& current,
                     const CResultSession* baseline)
{
    // What a one-sided result may mean stands out above everything else.
    for (const QString& advice : CMaskingSummary::Advice(current, baseline))
        y = DrawAlert(painter, y, dWidth, advice);
    y = DrawTable(painter, y, dWidth, CResultTable(current, baseline));
    y = DrawLine(painter, y, dWidth, CResultSummary::Averages(current));
    if (const QString unreliable = CResultSummary::Unreliable(current); !unreliable.isEmpty())
        y = DrawWrapped(painter, y, dWidth, unreliable);
    if (baseline != nullptr) {
        y = DrawWrapped(painter, y, dWidth, CResultSummary::Comparison(current, *baseline));
        const QString verdict = CResultSummary::ShiftVerdict(current, *baseline);
        if (!verdict.isEmpty())
            y = DrawAlert(painter, y, dWidth, QStringLiteral("▲ 有意な変化あり: ") + verdict);
    }
    for (const QString& line : CHearingSummary::Lines(current))
        y = DrawLine(painter, y, dWidth, line);
    for (const QString& line : CMaskingSummary::Lines(current))
        y = DrawWrapped(painter, y, dWidth, line);
    y = DrawLine(painter, y, dWidth, QString());
    if (baseline == nullptr)
        return DrawDetails(painter, y, dWidth, QStringLiteral("測定の詳細"), current);
    // Side by side, so that both sessions' details and figures fit the page.
    const double dColumn = dWidth / 2.0;
    const double dText = dColumn * kColumnShare;
    const double dLeft = DrawDetails(painter, y, dText, QStringLiteral("測定の詳細"), current);
    painter.save();
    painter.translate(dColumn, 0.0);
    const double dRight = DrawDetails(painter, y, dText, QStringLiteral("基準の測定 (灰色)"), *baseline);
    painter.restore();
    return std::max(dLeft, dRight);
}

} // namespace

bool CReportWriter::WritePdf(const QString& path, const CResultSession& current, const CResultSession* baseline)
{
    QBuffer pdf;
    std::optional<double> overflow = PaintPdf(pdf, current, baseline, kChartShare);
    // Text that runs off the page takes its room from the chart.
    if (overflow && *overflow > 0.0)
        overflow = PaintPdf(pdf, current, baseline, std::max(kChartShare - *overflow, kMinChartShare));
    if (!overflow)
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = WithKanjiForRadicals(pdf.data());
    return file.write(bytes) == bytes.size() && file.commit();
}

std::optional<double> CReportWriter::PaintPdf(QBuffer& buffer, const CResultSession& current,
                                             const CResultSession* baseline, double dChartShare)
{
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    writer.setResolution(kPdfResolution);
    writer.setTitle(QStringLiteral("聴力測定の結果"));
    writer.setCreator(QStringLiteral("Velmora"));
    QPainter painter;
    if (!painter.begin(&writer)) {
        buffer.close();
        return std::nullopt;
    }
    const double dWidth = writer.width();
    QFont font(QStringLiteral("MS UI Gothic"));
    font.setPointSizeF(16.0);
    painter.setFont(font);
    double y = DrawLine(painter, 0.0, dWidth, QStringLiteral("聴力測定の結果"));
    font.setPointSizeF(10.0);
    painter.setFont(font);
    y = DrawLine(painter, y, dWidth, CResultSummary::SessionDate(current));
    const QRectF chart(0.0, y, dWidth, dWidth * dChartShare);
    CAudiogramPainter(chart).Paint(painter, current, baseline);
    painter.setFont(font);
    const double dBottom = DrawLowerHalf(painter, chart.bottom() + dWidth * 0.03, dWidth, current, baseline);
    const bool bPainted = painter.end();
    buffer.close();
    return bPainted ? std::optional((dBottom - writer.height()) / dWidth) : std::nullopt;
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
