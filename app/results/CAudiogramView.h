#pragma once
// The audiogram on screen: the shared painter, drawn into the widget.
#include <QWidget>

class CResultSession;

class CAudiogramView : public QWidget {
public:
    explicit CAudiogramView(QWidget* parent = nullptr);

    // Both must outlive the view or be replaced; baseline may be null.
    void SetSessions(const CResultSession* current, const CResultSession* baseline);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    const CResultSession* m_pCurrent;
    const CResultSession* m_pBaseline;
};
