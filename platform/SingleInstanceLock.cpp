#include "platform/SingleInstanceLock.h"

#include "platform/FileKind.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

// Qt gives no folder when neither the user's runtime folder nor its own fallback is a private
// folder of this user.
SingleInstanceLock::SingleInstanceLock(const QString& name)
    : SingleInstanceLock(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), name) {}

SingleInstanceLock::SingleInstanceLock(const QString& folder_, const QString& name)
    : folder(folder_), path(folder_.isEmpty() ? QString() : QDir(folder_).filePath(name)) {}

SingleInstanceLock::~SingleInstanceLock() {
    Release();
}

SingleInstanceLock::Outcome SingleInstanceLock::Unusable(const QString& reason) {
    problem = (folder.isEmpty()
                   ? QStringLiteral("The station has no runtime folder of this user's own for its "
                                    "single-instance lock.")
                   : QStringLiteral("The station cannot keep its single-instance lock in %1.").arg(folder)) +
              QStringLiteral("\n") + reason;
    return Outcome::PlaceUnusable;
}

SingleInstanceLock::Outcome SingleInstanceLock::TryAcquire() {
    if (Held()) return Outcome::Acquired;
    problem.clear();
    if (folder.isEmpty())
        return Unusable(
            QStringLiteral("The runtime folder that the system names is missing, or other users may "
                           "write to it."));
    if (QDir::isRelativePath(folder)) return Unusable(QStringLiteral("That is not an absolute path."));

    const QByteArray file = QFile::encodeName(path);
    const QString name = QDir(folder).relativeFilePath(path);
    // Never follows a link and never waits on a FIFO in the lock's place.
    const int opened =
        ::open(file.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (opened < 0) {
        const int error = errno;
        struct stat st {};
        if (::lstat(file.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            return Unusable(QStringLiteral("%1 is %2, where the lock file should be.")
                                .arg(name, FileKindName(st.st_mode)));
        if (error == ENOENT) return Unusable(QStringLiteral("That folder does not exist."));
        return Unusable(QStringLiteral("%1: %2.").arg(name, SystemReason(error)));
    }
    struct stat st {};
    if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(opened);
        return Unusable(
            QStringLiteral("%1 is %2, where the lock file should be.").arg(name, FileKindName(st.st_mode)));
    }
    if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(opened);
        if (error == EWOULDBLOCK) return Outcome::HeldByAnotherCopy;
        return Unusable(QStringLiteral("%1: %2.").arg(name, SystemReason(error)));
    }
    fd = opened;
    // Who holds it, for a person who looks; the lock does not depend on it, so a full disk here
    // changes nothing.
    char pid[32];
    const int n = std::snprintf(pid, sizeof pid, "%ld\n", static_cast<long>(::getpid()));
    if (::ftruncate(fd, 0) == 0 && n > 0) {
        const ssize_t written = ::pwrite(fd, pid, static_cast<size_t>(n), 0);
        (void)written;
    }
    return Outcome::Acquired;
}

void SingleInstanceLock::Release() {
    // The file stays: removing it would let a copy that opened it a moment ago lock a file that
    // no longer has a name, beside a new one that another copy locks.
    if (fd >= 0) ::close(fd);
    fd = -1;
}
