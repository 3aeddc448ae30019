#pragma once
// The one routine that draws an audiogram, for the screen, the PNG and the PDF,
// so that what is saved is what is shown. Frequencies on a log axis, level
// increasing downward, one octave as long as 20 dB; right ear red O, left ear
// blue X; a baseline in grey behind.
#include <QColor>
#include <QPointF>
#include <QRectF>

class CResultSession;
class QPainter;

class CAudiogramPainter {
public:
    // Lays the chart out in area, in the painter's coordinates.
    explicit CAudiogramPainter(const QRectF& area);

    // baseline may be null.
    void Paint(QPainter& painter, const CResultSession& current, const CResultSession* baseline) const;

    // Where a level in relative dB (0 … 60) at a frequency lies.
    QPointF PointOf(double dFrequency, double dLevelDb) const;

    static const QColor RIGHT_COLOR;
    static const QColor LEFT_COLOR;
    static const QColor BASELINE_COLOR;
    static const QColor GRID_COLOR;

    QRectF m_area;
    QRectF m_plot;   // the grid from half an octave below 125 Hz to half above 16 kHz, −10 … 70 dB
    double m_dUnit;  // pixels of one octave and of 20 dB
    double m_dFontSize;
    double m_dSymbolRadius;

private:
    void PaintGrid(QPainter& painter) const;
    // The note below the chart names the grey baseline when there is one.
    void PaintLabels(QPainter& painter, const CResultSession* baseline) const;
    void PaintEar(QPainter& painter, const CResultSession& session, int nEar, const QColor& color) const;
    void PaintSymbol(QPainter& painter, int nEar, QPointF centre) const;
    void PaintArrow(QPainter& painter, int nEar, QPointF centre) const;
    void PaintRampMark(QPainter& painter, QPointF centre) const;
};
