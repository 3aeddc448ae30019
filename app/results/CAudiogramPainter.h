#pragma once
// The one routine that draws an audiogram, for the screen, the PNG and the PDF,
// so that what is saved is what is shown. Frequencies on a log axis, level
// increasing downward, one octave as long as 20 dB; right ear red O, left ear
// blue X, masked thresholds △ and □ (ASHA 1990); a baseline in grey behind.
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <optional>

class CResultSession;
class QPainter;
struct ResultRecord;

class CAudiogramPainter {
public:
    // Relative dB (0 … 60), or dB HL (−10 … 120) under a calibration profile.
    enum class EScale { Relative, HearingLevel };

    // Lays the chart out in area, in the painter's coordinates; gridTop, when
    // given, replaces the scale's first level line.
    explicit CAudiogramPainter(const QRectF& area, EScale scale = EScale::Relative,
                               std::optional<double> gridTop = std::nullopt);

    // baseline may be null. A session with a profile is drawn in dB HL, with the
    // band each frequency can reach shaded; a baseline without one is left out then.
    // Levels above the first level line (played below the slider's bottom, or
    // below −10 dB HL) move it up to the next line of 10 dB above them.
    void Paint(QPainter& painter, const CResultSession& current, const CResultSession* baseline) const;

    // Where a level in the chart's scale at a frequency lies.
    QPointF PointOf(double dFrequency, double dLevelDb) const;

    static const QColor RIGHT_COLOR;
    static const QColor LEFT_COLOR;
    static const QColor BASELINE_COLOR;
    static const QColor GRID_COLOR;
    static const QColor REACH_COLOR;

    EScale m_scale;
    double m_dGridTop;    // the first and last level line
    double m_dGridBottom;
    double m_dTopDb;      // the plot's edges, with room for the arrows
    double m_dBottomDb;

    QRectF m_area;
    QRectF m_plot;   // the grid from half an octave below 125 Hz to half above 16 kHz
    double m_dUnit;  // pixels of one octave and of 20 dB
    double m_dFontSize;
    double m_dSymbolRadius;

private:
    void PaintReach(QPainter& painter, const CResultSession& session) const;
    // The record's level in this chart's scale; nothing when it has none.
    std::optional<double> LevelOf(const CResultSession& session, const ResultRecord& record) const;
    double GridTopFor(const CResultSession& current, const CResultSession* baseline) const;
    void PaintGrid(QPainter& painter) const;
    // The note below the chart names the grey baseline when there is one, and
    // the masked symbols when the session has them.
    void PaintLabels(QPainter& painter, const CResultSession& current, const CResultSession* baseline) const;
    void PaintEar(QPainter& painter, const CResultSession& session, int nEar, const QColor& color) const;
    void PaintSymbol(QPainter& painter, const ResultRecord& record, QPointF centre) const;
    void PaintMaskedSymbol(QPainter& painter, int nEar, QPointF centre) const;
    // A question mark beside the symbol, below it: a dilemma or a possible shadow.
    void PaintDoubtMark(QPainter& painter, QPointF centre) const;
    void PaintArrow(QPainter& painter, int nEar, QPointF centre) const;
    bool IsEstimated(const CResultSession& session, int nFrequency) const;
    void PaintMark(QPainter& painter, QPointF centre, const QString& mark) const;
};
