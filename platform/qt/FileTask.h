#pragma once
// File work of a window, run off the window thread: a slow or stalled disk never
// freezes the window. done runs on the window thread with the work's answer,
// unless the context object is gone by then.
#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent>
#include <functional>

template <class T>
void RunFileTask(QObject* pContext, std::function<T()> work, std::function<void(const T&)> done)
{
    auto* watcher = new QFutureWatcher<T>(pContext);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, pContext, [watcher, done = std::move(done)] {
        done(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}
