#include "CQtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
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
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
