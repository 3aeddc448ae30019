#include "CQtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <cstdio>

#include "MessageBox.h"

void CQtMessageBox::Install()
{
    SetMessageBoxPresenter(&CQtMessageBox::Show);
}

void CQtMessageBox::Show(const std::string& text, UINT)
{
    // Every box is modal for the whole application, MB_SYSTEMMODAL or not.
    const QString message = QString::fromStdString(text);
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        // No window system (yet, or any more): the text must still reach someone.
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    if (QThread::currentThread() == app->thread())
        ShowHere(message);
    else
        QMetaObject::invokeMethod(app, [message] { ShowHere(message); },
                                  Qt::BlockingQueuedConnection);
}

void CQtMessageBox::ShowHere(const QString& text)
{
    // The box belongs to the window the person is in, which has the keys again
    // once it is confirmed (a guided test's Space must not reach another window).
    QWidget* pActive = QApplication::activeModalWidget();
    if (pActive == nullptr)
        pActive = QApplication::activeWindow();
    const QPointer<QWidget> owner(pActive);
    // On the heap: an owner that goes while the box waits takes the box with it.
    const QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok, pActive);
    box->setWindowModality(Qt::ApplicationModal);
    box->exec();
    delete box;
    if (owner != nullptr && owner->isVisible())
        owner->activateWindow();
}
