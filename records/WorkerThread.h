#pragma once
// The records' threads (the sender, the look-ups, the jigs' states): each a QThread with one
// object living in it, deleted on that thread as it ends; and their end, which waits a moment for
// what they are doing but never for a server that says nothing.
#include <QObject>
#include <QString>
#include <QThread>

// Starts a thread named name with object moved into it.
QThread* StartWorkerThread(const QString& name, QObject* object);
// Asks the thread to end and waits up to waitMs; a thread still held (by a server that has not
// answered) is left to end by itself and is deleted then, or ends with the program. Its event
// loop runs until asked to end, so it ends after this.
void EndWorkerThread(QThread* thread, int waitMs);
// Lets the thread go without waiting: it ends, and is deleted, once what holds it lets go.
void LetWorkerThreadGo(QThread* thread);
