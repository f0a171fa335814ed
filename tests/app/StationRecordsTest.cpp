// The station's records on their way to the line's server: a server that takes the connection
// and then says nothing holds neither the save nor the station's event loop, and the run waits
// in the bench's outbox; runs saved while one is on its way follow it to a server that answers.
#include "records/StationRecords.h"
#include "ScratchDir.h"
#include "SilentServer.h"
#include "WaitFor.h"
#include "records/RecordConnection.h"
#include "records/RecordStore.h"
#include "records/RecordsSettings.h"
#include "tests/records/PostgresServer.h"
#include "tests/support/GeneratedRuns.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
// Threads of this process named as the records' sender names its thread.
int SenderThreads() {
    int count = 0;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("velmar-records")) ++count;
    }
    return count;
}

class StationRecordsTest : public ::testing::Test {
  protected:
    StationRecordsTest() { ResetStationRecords(); }
    ~StationRecordsTest() override { ResetStationRecords(); }

    void UseServer(const QString& address) {
        TRecordsSettings settings;
        settings.database = dir.Path(QStringLiteral("bench.sqlite"));
        settings.server = address;
        ASSERT_TRUE(SaveRecordsSettings(settings));
        StationRecords().Reload();
    }

    ScratchDir dir;
    TRunGenerator generator;
};
} // namespace

TEST_F(StationRecordsTest, ASilentServerHoldsNeitherTheSaveNorTheStation) {
    SilentServer server;
    ASSERT_GT(server.Port(), 0);
    // connect_timeout=20: waited for on the station's thread, the save would take 20 s.
    UseServer(QStringLiteral("host=127.0.0.1 port=%1 dbname=velmar user=bench connect_timeout=20")
                  .arg(server.Port()));
    const TRun run = generator.Day(QDate(2026, 12, 21), 1).front();
    QString error;
    ASSERT_TRUE(StationRecords().Store(run, &error)) << error.toStdString();

    // The station's event loop runs while the server holds the connection unanswered.
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    ASSERT_TRUE(WaitFor([&] { return ticked && server.Connected(); }, 15000));
    EXPECT_TRUE(StationRecords().Status().contains("1 run(s) on the way to the line's server"))
        << StationRecords().Status().toStdString();
    server.Release();
    EXPECT_TRUE(server.HeldUntilReleased());

    // The server went without a word: the run waits on the bench, and the status says why.
    ASSERT_TRUE(
        WaitFor([] { return StationRecords().Status().contains("wait for the line's server:"); }, 15000))
        << StationRecords().Status().toStdString();
    EXPECT_EQ(StationRecords().Pending(), 1);
}

TEST_F(StationRecordsTest, ClosingWhileTheServerHoldsASendNeitherWaitsForItNorLosesTheRun) {
    SilentServer server;
    ASSERT_GT(server.Port(), 0);
    UseServer(QStringLiteral("host=127.0.0.1 port=%1 dbname=velmar user=bench connect_timeout=20")
                  .arg(server.Port()));
    QString error;
    ASSERT_TRUE(StationRecords().Store(generator.Day(QDate(2026, 12, 21), 1).front(), &error))
        << error.toStdString();
    ASSERT_TRUE(WaitFor([&] { return server.Connected(); }, 15000));
    ASSERT_EQ(SenderThreads(), 1);

    ResetStationRecords(); // as the station does when it closes
    server.Release();
    EXPECT_TRUE(server.HeldUntilReleased()); // the close did not wait for the server
    // The sender's thread, left to the server, ends now that the server let go.
    EXPECT_TRUE(WaitFor([] { return SenderThreads() == 0; }, 15000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    StationRecords().Reload();
    EXPECT_EQ(StationRecords().Pending(), 1); // the run waits for the next start
}

TEST_F(StationRecordsTest, RunsSavedWhileOneIsOnItsWayFollowItToTheServer) {
    if (!PostgresServer::Available()) GTEST_SKIP() << "no PostgreSQL server programs";
    PostgresServer server;
    ASSERT_TRUE(server.Start()) << server.Error();
    UseServer(server.Address());
    const std::vector<TRun> runs = generator.Day(QDate(2026, 12, 21), 3);
    for (const TRun& run : runs) {
        QString error;
        ASSERT_TRUE(StationRecords().Store(run, &error)) << error.toStdString();
    }
    ASSERT_TRUE(WaitFor([] { return StationRecords().Pending() == 0; }, 30000))
        << StationRecords().Status().toStdString();
    EXPECT_TRUE(StationRecords().Status().contains("the line's server has every run"));

    TRecordConnection line;
    TServerAddress address;
    QString error;
    ASSERT_TRUE(ParseServerAddress(server.Address(), &address, &error) && line.OpenServer(address, &error))
        << error.toStdString();
    for (const TRun& run : runs) {
        const std::optional<TRun> stored = LoadRun(line.Db(), run.id, &error);
        ASSERT_TRUE(stored) << run.id.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(stored->serialNumber, run.serialNumber);
    }
}
