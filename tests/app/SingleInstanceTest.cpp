// One copy of the station at a time, across two real processes: a running station makes a
// second start-up give way, a crashed one does not lock the station out, and a lock that
// cannot be made never stops the station.
#include "QtPrinters.h"
#include "ScratchDir.h"
#include "WaitFor.h"
#include "app/MainForm.h"
#include "app/Station.h"
#include "platform/MessageBoxes.h"
#include "platform/SingleInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {
// Whether this process shows a main window of the station, that is, whether it made a station.
bool StationMainWindowUp() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](QWidget* w) { return qobject_cast<TMF_Form_MainForm*>(w) != nullptr; });
}
} // namespace

TEST(SingleInstanceTest, SecondCopyGivesWayAndCrashedCopyDoesNotLockOut) {
    // A runtime folder of the test's own, so that a station the user runs is not disturbed.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    ScratchDir dir;

    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    first.setProcessEnvironment(env);
    first.setWorkingDirectory(dir.Path("."));
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(QStringLiteral(VELMAR_TESTER_PATH), {});
    ASSERT_TRUE(first.waitForStarted());

    const QString lockPath = SingleInstanceLock(QString::fromLatin1(SingleInstanceName)).FilePath();
    ASSERT_TRUE(lockPath.startsWith(runtime.path()));
    // The holder writes its process number into the lock once it has the lock.
    ASSERT_TRUE(WaitFor([&] {
        QFile file(lockPath);
        return file.open(QIODevice::ReadOnly) && file.readAll().trimmed().toLongLong() == first.processId();
    }));

    std::vector<QString> shown;
    SetMessageBoxSink([&](MessageKind, const QString&, const QString& text) { shown.push_back(text); });
    EXPECT_EQ(RunStation(), 0);
    SetMessageBoxSink({});
    EXPECT_EQ(shown, std::vector<QString>{"Application Already Running"});
    EXPECT_FALSE(StationMainWindowUp());
    EXPECT_EQ(first.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished());
    SingleInstanceLock next(QString::fromLatin1(SingleInstanceName));
    EXPECT_EQ(next.TryAcquire(), SingleInstanceLock::Outcome::Acquired);
}

TEST(SingleInstanceTest, UnusableLockPlaceIsToldAsSuchAndTheStationStillRuns) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ASSERT_TRUE(QDir(runtime.path()).mkdir(QString::fromLatin1(SingleInstanceName)));
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    ScratchDir dir;

    std::vector<QString> shown;
    SetMessageBoxSink([&](MessageKind, const QString&, const QString& text) { shown.push_back(text); });
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = StationMainWindowUp();
        QCoreApplication::quit();
    });
    EXPECT_EQ(RunStation(), 0);
    SetMessageBoxSink({});
    EXPECT_TRUE(ran);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0], AlreadyRunningMessage);
    EXPECT_TRUE(shown[0].contains(runtime.path())) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains("is a folder, where the lock file should be")) << shown[0].toStdString();
}
