/*
 * Runs one object per thread and ends the thread through quit, either after a bounded wait or by
 * leaving its deletion to the finished signal.
 */
#include "records/WorkerThread.h"

#include <QDeadlineTimer>

QThread* StartWorkerThread(const QString& name, QObject* object) {
    auto* thread = new QThread();
    thread->setObjectName(name);
    // The object must have no parent, as Qt refuses to move one that has.
    object->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, object, &QObject::deleteLater);
    thread->start();
    return thread;
}

void LetWorkerThreadGo(QThread* thread) {
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->quit();
}

void EndWorkerThread(QThread* thread, int waitMs) {
    thread->quit();
    if (thread->wait(QDeadlineTimer(waitMs))) {
        delete thread;
        return;
    }
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
}
