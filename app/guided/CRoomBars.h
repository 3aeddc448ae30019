#pragma once
// The room check's bars: one per octave band, its level and, with a calibrated
// microphone, the band's limit as a line across it (red when over).
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class CRoomBars : public QWidget {
public:
    struct Bar {
        QString label;                // 125, 250, …, 8k
        double dValue;                // in the unit of the scale
        std::optional<double> dLimit; // same unit
    };

    explicit CRoomBars(QWidget* parent = nullptr);

    // dBottom … dTop is the scale; unit names it (dB SPL, dBFS).
    void Show(std::vector<Bar> bars, double dBottom, double dTop, const QString& unit);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    std::vector<Bar> m_bars;
    double m_dBottom = -120.0;
    double m_dTop = -20.0;
    QString m_unit;
};
