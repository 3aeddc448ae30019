#pragma once
// While a window's work must not be interrupted (a guided test under way),
// keys meant for another window go to it instead: a Space meant as an answer
// never presses a button of the window behind. Window thread only.
#include <QObject>
#include <functional>

class QWidget;

class CKeyRedirect : public QObject {
public:
    // Keys for from's widgets go to to() while active() holds; to() is never null then.
    CKeyRedirect(QWidget* from, std::function<bool()> active, std::function<QWidget*()> to);
    ~CKeyRedirect() override;
    CKeyRedirect(const CKeyRedirect&) = delete;
    CKeyRedirect& operator=(const CKeyRedirect&) = delete;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    QWidget* m_pFrom;
    std::function<bool()> m_active;
    std::function<QWidget*()> m_to;
};
