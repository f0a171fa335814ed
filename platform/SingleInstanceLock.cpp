#include "platform/SingleInstanceLock.h"

#include <QDir>
#include <QStandardPaths>

SingleInstanceLock::SingleInstanceLock(const QString& name) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QDir().mkpath(folder);
    path = QDir(folder).filePath(name);
    lock = std::make_unique<QLockFile>(path);
    // Only a lock whose process is gone is stale, however long the first copy has been running.
    lock->setStaleLockTime(0);
}

SingleInstanceLock::~SingleInstanceLock() {
    Release();
}

bool SingleInstanceLock::TryAcquire() {
    if (!held) held = lock->tryLock(0);
    return held;
}

void SingleInstanceLock::Release() {
    if (held) lock->unlock();
    held = false;
}
