#pragma once
// The audiogram on screen: the shared painter, drawn into the widget.
#include <QWidget>

#include "ReportModel.h"

class CAudiogramView : public QWidget {
public:
    explicit CAudiogramView(QWidget* parent = nullptr);

    void SetChart(ReportChart chart);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    std::optional<ReportChart> m_chart;
};
