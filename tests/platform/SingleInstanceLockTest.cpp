// The single-instance lock in a folder of the test's own: only a lock that a live process holds
// stops a second copy; whatever else is in the lock's place is taken or named.
#include "platform/SingleInstanceLock.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using Outcome = SingleInstanceLock::Outcome;

// Each test gets its own temporary folder, which stands in for the runtime folder. The tests build
// their own SingleInstanceLock objects, so several can compete for the one path that LockPath
// gives.
class SingleInstanceLockTest : public ::testing::Test {
  protected:
    QString Folder() const { return runtime.path(); }
    QString LockPath() const { return runtime.filePath(QString::fromLatin1(SingleInstanceName)); }
    // Opening with WriteOnly truncates, so nothing from an earlier case stays behind the new
    // bytes. The QFile closes on return, which puts the bytes in the file before a lock looks at
    // it.
    void WriteLockFile(const QByteArray& bytes) const {
        QFile file(LockPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir runtime;
};
} // namespace

TEST_F(SingleInstanceLockTest, WhateverAFileInItsPlaceHoldsTheLockIsTaken) {
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty, as a power cut leaves it", {}},
        {"random bytes", QByteArray::fromHex("9f00e1ff7a3c0d0a00")},
        {"the record of a copy that has ended", "999999\nVelmarFP\nhost\n"},
    };
    // All the cases share one path. Each round's lock goes out of scope at the end of the round,
    // and the next round can acquire only because that lets go of it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteLockFile(c.bytes);
        SingleInstanceLock lock(Folder(), QString::fromLatin1(SingleInstanceName));
        EXPECT_EQ(lock.TryAcquire(), Outcome::Acquired) << lock.Problem().toStdString();
        EXPECT_TRUE(lock.Held());
    }
}

TEST_F(SingleInstanceLockTest, OnlyARunningHolderStopsASecondCopy) {
    SingleInstanceLock first(Folder(), QString::fromLatin1(SingleInstanceName));
    // Two objects in one process are enough for a conflict, as flock ties a lock to the open file
    // description and not to the process.
    SingleInstanceLock second(Folder(), QString::fromLatin1(SingleInstanceName));
    ASSERT_EQ(first.TryAcquire(), Outcome::Acquired);
    EXPECT_EQ(second.TryAcquire(), Outcome::HeldByAnotherCopy);
    // Being held elsewhere is an ordinary answer, so it comes without a problem text, unlike
    // PlaceUnusable.
    EXPECT_TRUE(second.Problem().isEmpty());
    first.Release();
    EXPECT_EQ(second.TryAcquire(), Outcome::Acquired);
    second.Release();

    // A holder killed outright: the system lets go of its lock with the process.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // Encoded before the fork, because the child must not allocate memory.
    const QByteArray file = QFile::encodeName(LockPath());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) { // system calls only, in a child of a process with threads
        // Without O_CREAT this needs the file to be there still after both releases; were it gone,
        // the child would answer 'n'.
        const int fd = ::open(file.constData(), O_RDWR);
        const char answer = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    char answer = 0;
    // Blocks until the child has tried for the lock; without this wait, first could get there
    // before it.
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    EXPECT_EQ(first.TryAcquire(), Outcome::HeldByAnotherCopy);
    ::kill(child, SIGKILL);
    // kill only sends the signal. Once the child is reaped its descriptors are closed, and the
    // lock with them.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_EQ(first.TryAcquire(), Outcome::Acquired);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(SingleInstanceLockTest, APlaceThatCannotBeUsedIsNamedWithItsReason) {
    const QString missingFolder = runtime.filePath("no-such-folder");
    const struct {
        const char* what;
        // Run inside the loop and not while the table is built, since each round empties the
        // folder first.
        std::function<void()> make;
        QString folder;
        QString reason;
    } cases[] = {
        {"a folder in its place", [&] { ASSERT_TRUE(QDir(Folder()).mkdir(SingleInstanceName)); }, Folder(),
         "SingleInstanceOf52841 is a folder, where the lock file should be."},
        {"a dangling link in its place",
         [&] { ASSERT_TRUE(QFile::link(runtime.filePath("gone"), LockPath())); }, Folder(),
         "SingleInstanceOf52841 is a symbolic link, where the lock file should be."},
        {"a FIFO in its place",
         [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(LockPath()).constData(), 0600), 0); }, Folder(),
         "SingleInstanceOf52841 is a FIFO, where the lock file should be."},
        {"a runtime folder that does not exist", [] {}, missingFolder, "That folder does not exist."},
        {"no runtime folder at all", [] {}, QString(),
         "The runtime folder that the system names is missing, or other users may write to it."},
        {"a relative runtime folder", [] {}, "relative", "That is not an absolute path."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away what the previous case left at the lock's path, so that each case meets only
        // its own obstacle.
        QDir(Folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Folder()));
        c.make();
        SingleInstanceLock lock(c.folder, QString::fromLatin1(SingleInstanceName));
        EXPECT_EQ(lock.TryAcquire(), Outcome::PlaceUnusable);
        EXPECT_FALSE(lock.Held());
        // The problem text is two lines: the first names the place, the second gives the reason.
        const QStringList lines = lock.Problem().split('\n');
        ASSERT_EQ(lines.size(), 2) << lock.Problem().toStdString();
        // Every string contains the empty one, so with no folder the check would prove nothing.
        if (!c.folder.isEmpty()) {
            EXPECT_TRUE(lines[0].contains(c.folder)) << lines[0].toStdString();
        }
        EXPECT_EQ(lines[1], c.reason);
    }
}

TEST_F(SingleInstanceLockTest, AReadOnlyRuntimeFolderIsNamed) {
    // Mode 0555 lets the folder be entered but nothing be created in it, and no lock file exists
    // yet.
    ASSERT_EQ(::chmod(QFile::encodeName(Folder()).constData(), 0555), 0);
    // In a child that, when the test runs as the superuser, becomes a user whom the mode binds.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, as a process that has given up its superuser id may no longer
        // change it. Status 2 tells this failure from a wrong answer, which is 1.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        SingleInstanceLock lock(Folder(), QString::fromLatin1(SingleInstanceName));
        // value(1) gives an empty string when there is no second line, so a short text ends as
        // status 1 and not as a crash.
        const bool named = lock.TryAcquire() == Outcome::PlaceUnusable &&
                           lock.Problem().split('\n').value(1) == "SingleInstanceOf52841: Permission denied.";
        ::_exit(named ? 0 : 1);
    }
    int status = -1;
    // The child needs the folder read-only for as long as it runs, so the mode is put back only
    // after it has ended.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(QFile::encodeName(Folder()).constData(), 0700);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A full disk leaves the holder's process number unwritten; the lock holds all the same.
TEST_F(SingleInstanceLockTest, AFullRuntimeFolderStillGivesTheLock) {
    // The limit set below lasts for the life of a process, so a child takes it and the other tests
    // keep theirs.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The signal's default action would kill the child at the first write over the limit;
        // ignored, the write just fails with an error.
        std::signal(SIGXFSZ, SIG_IGN);
        // A limit of zero still lets a file be created, but not one byte be written to it.
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
        SingleInstanceLock lock(Folder(), QString::fromLatin1(SingleInstanceName));
        SingleInstanceLock second(Folder(), QString::fromLatin1(SingleInstanceName));
        // The second attempt runs only after the first has succeeded, and shows that the lock
        // really keeps others out.
        const bool held =
            lock.TryAcquire() == Outcome::Acquired && second.TryAcquire() == Outcome::HeldByAnotherCopy;
        ::_exit(held ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Shows that the limit took effect: had the number been written, the test would have passed
    // without meeting a failed write.
    EXPECT_EQ(QFileInfo(LockPath()).size(), 0) << "the process number was written after all";
}
