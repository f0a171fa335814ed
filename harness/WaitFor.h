#pragma once
// Waiting for a condition while the event loop runs: polled every few milliseconds, given up
// after a generous bound. Never a fixed sleep. The tests and the soak program all wait through
// this one (CMake target velmar_wait); true when the condition held in time.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

template <typename Condition> bool WaitFor(Condition condition, int timeoutMs = 8000) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (condition()) return true;
        if (clock.elapsed() > timeoutMs) return false;
        QThread::msleep(2);
    }
}
