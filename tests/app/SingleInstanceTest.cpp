// One copy of the station at a time, across two real processes: a running station makes a
// second start-up give way, and a crashed one does not lock the station out.
#include "QtPrinters.h"
#include "ScratchDir.h"
#include "WaitFor.h"
#include "app/MainForm.h"
#include "app/Station.h"
#include "platform/MessageBoxes.h"
#include "platform/SingleInstanceLock.h"

#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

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
    ASSERT_TRUE(WaitFor([&] {
        qint64 pid = 0;
        QString host, app;
        return QLockFile(lockPath).getLockInfo(&pid, &host, &app) && pid == first.processId();
    }));

    std::vector<QString> shown;
    SetMessageBoxSink([&](MessageKind, const QString&, const QString& text) { shown.push_back(text); });
    EXPECT_EQ(RunStation(), 0);
    SetMessageBoxSink({});
    EXPECT_EQ(shown, std::vector<QString>{"Application Already Running"});
    EXPECT_EQ(MF_Form_MainForm, nullptr);
    EXPECT_EQ(first.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished());
    SingleInstanceLock next(QString::fromLatin1(SingleInstanceName));
    EXPECT_TRUE(next.TryAcquire());
}
