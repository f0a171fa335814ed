// The bench and the line's server, a real PostgreSQL server of the test's own: runs saved while
// the server is down reach it once it is up, a server dying mid-transaction loses nothing, the
// same run sent twice is stored once. One server for the whole binary, started once.
#include "GeneratedRuns.h"
#include "PostgresServer.h"
#include "records/RecordConnection.h"
#include "records/RecordQueries.h"
#include "records/RecordStore.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Points at the PostgresServer on main()'s stack, so it is valid only while RUN_ALL_TESTS runs.
// The tests share one cluster, made once with initdb, but the fixture starts and stops it around
// each test.
PostgresServer* Server = nullptr;

// The outbox sent as the station sends it, in its three steps (the middle one on the sender's
// thread there): the pending runs, storing them on the server, taking the confirmed ones out.
TForwardResult SendOutbox(QSqlDatabase& bench, QSqlDatabase& server,
                          const std::function<void()>& beforeCommit = {}) {
    TForwardResult result;
    const std::optional<std::vector<TRun>> runs = PendingRuns(bench, &result.error);
    // On a failed read PendingRuns has already filled result.error. The waiting runs are then
    // counted by their ids alone, so the caller still learns how many are left.
    if (!runs) {
        result.pending = static_cast<int>(PendingRunIds(bench).size());
        return result;
    }
    const TServerReply reply = StoreOnServer(server, *runs, beforeCommit);
    // This replaces the whole result, so nothing set in it earlier survives. TakeConfirmed's
    // message is added only when the send itself reported no error: the first cause is the one
    // kept.
    result = reply.result;
    const QString notTaken = TakeConfirmed(bench, reply);
    if (result.error.isEmpty()) result.error = notTaken;
    return result;
}

// Returns -1 when the query fails or gives no row, so a broken query cannot pass for an empty
// table's 0.
int Count(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next()) return -1;
    return query.value(0).toInt();
}

class LineServer : public ::testing::Test {
  protected:
    // The bench file is new for each test, because GoogleTest builds a new fixture, and with it a
    // new folder, every time. The server's cluster outlives the test, so its tables have to be
    // emptied here. Naming them in one TRUNCATE lets PostgreSQL do it even where foreign keys link
    // them.
    void SetUp() override {
        if (!PostgresServer::Available())
            GTEST_SKIP() << "no PostgreSQL server programs in " << PostgresServer::BinDir;
        ASSERT_TRUE(Server->Start()) << Server->Error();
        QString error;
        ASSERT_TRUE(ParseServerAddress(Server->Address(), &address, &error));
        ASSERT_TRUE(bench.OpenBenchFile(dir.filePath(QStringLiteral("bench.sqlite")), &error))
            << error.toStdString();
        // Every test starts from an empty server database.
        TRecordConnection server;
        ASSERT_TRUE(server.OpenServer(address, &error)) << error.toStdString();
        QSqlQuery(server.Db()).exec(QStringLiteral("TRUNCATE run_context, run_counters, steps, runs"));
    }
    // Also runs after a skipped or failed SetUp and after a test that stopped the server itself;
    // Stop() returns at once when nothing is running.
    void TearDown() override { Server->Stop(); }

    // The number sets the serial number, the start time and the last argument: MakeRun(1) gives
    // L-1, started at 10:00:01, with 100, and MakeRun(2) gives L-2, a second later, with 0.
    TRun MakeRun(int n) {
        return generator.One(
            ModelLarch, QStringLiteral("L-%1").arg(n),
            QDateTime::fromString(QStringLiteral("2026-12-22T10:00:00+01:00"), Qt::ISODate).addSecs(n),
            n % 2 ? 100 : 0);
    }
    int ServerCount(const char* table) {
        TRecordConnection server;
        QString error;
        if (!server.OpenServer(address, &error)) return -1;
        return Count(server.Db(), QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table));
    }

    // Declared before bench, so it is destroyed after it: the folder is removed only once the
    // connection to the file in it is gone.
    QTemporaryDir dir;
    TServerAddress address;
    TRecordConnection bench;
    TRunGenerator generator;
};
} // namespace

TEST_F(LineServer, RunSavedWhileTheServerIsDownReachesItOnceWhenItIsBack) {
    ASSERT_TRUE(Server->Stop());
    const TRun run = MakeRun(1);
    QString error;
    // The true puts the run in the outbox along with storing it, which is what the pending count
    // below relies on.
    ASSERT_EQ(StoreRun(bench.Db(), run, true, &error), StoreOutcome::Stored);
    TRecordConnection server;
    EXPECT_FALSE(server.OpenServer(address, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("The line's server (host="))) << error.toStdString();
    EXPECT_EQ(PendingRunIds(bench.Db()).size(), 1);

    // The restart uses the same data and socket folders, so the address parsed in SetUp still
    // holds.
    ASSERT_TRUE(Server->Start()) << Server->Error();
    ASSERT_TRUE(server.OpenServer(address, &error)) << error.toStdString();
    const TForwardResult first = SendOutbox(bench.Db(), server.Db());
    EXPECT_EQ(first.sent, 1);
    EXPECT_EQ(first.pending, 0);
    EXPECT_TRUE(first.error.isEmpty()) << first.error.toStdString();
    // The first send took the confirmed run out of the outbox, so a second one finds nothing to
    // send.
    EXPECT_EQ(SendOutbox(bench.Db(), server.Db()).sent, 0);

    const std::optional<TRun> there = LoadRun(server.Db(), run.id, &error);
    ASSERT_TRUE(there) << error.toStdString();
    EXPECT_EQ(there->started, run.started);
    EXPECT_EQ(there->steps.size(), run.steps.size());
    EXPECT_EQ(VerdictOf(*there), VerdictOf(run));
    EXPECT_EQ(Count(server.Db(), QStringLiteral("SELECT COUNT(*) FROM runs")), 1);
}

TEST_F(LineServer, ServerDyingMidTransactionLosesNothingAndStoresNothingTwice) {
    QString error;
    for (int n = 1; n <= 3; ++n)
        ASSERT_EQ(StoreRun(bench.Db(), MakeRun(n), true, &error), StoreOutcome::Stored);
    {
        // Scoped so that the connection cut by the crash is gone before the server starts again.
        TRecordConnection server;
        ASSERT_TRUE(server.OpenServer(address, &error)) << error.toStdString();
        int sending = 0;
        // The first run goes through; the server dies with the second run's rows sent.
        const TForwardResult cut = SendOutbox(bench.Db(), server.Db(), [&] {
            // Called before each run's commit. The first call lets run 1 commit; the second
            // returns only after pg_ctl has stopped the server, so run 2's commit meets a dead
            // one. Of three runs, one is sent and two stay pending.
            if (++sending == 2) Server->Stop(true);
        });
        EXPECT_EQ(cut.sent, 1);
        EXPECT_EQ(cut.pending, 2);
        EXPECT_FALSE(cut.error.isEmpty());
    }
    EXPECT_EQ(PendingRunIds(bench.Db()).size(), 2);

    ASSERT_TRUE(Server->Start()) << Server->Error();
    TRecordConnection server;
    ASSERT_TRUE(server.OpenServer(address, &error)) << error.toStdString();
    // Run 2's rows were sent but never committed, so recovery leaves only run 1. Without this
    // check a half-stored run could hide behind the final count of 3.
    EXPECT_EQ(Count(server.Db(), QStringLiteral("SELECT COUNT(*) FROM runs")), 1);
    const TForwardResult rest = SendOutbox(bench.Db(), server.Db());
    EXPECT_EQ(rest.sent, 2);
    EXPECT_EQ(rest.pending, 0);
    EXPECT_EQ(Count(server.Db(), QStringLiteral("SELECT COUNT(*) FROM runs")), 3);
    // Relies on the generated runs having equally many steps; a run stored twice or in part would
    // change the total.
    EXPECT_EQ(Count(server.Db(), QStringLiteral("SELECT COUNT(*) FROM steps")),
              3 * static_cast<int>(MakeRun(1).steps.size()));
}

TEST_F(LineServer, SameRunSentTwiceIsStoredOnce) {
    const TRun run = MakeRun(7);
    QString error;
    TRecordConnection server;
    ASSERT_TRUE(server.OpenServer(address, &error)) << error.toStdString();
    // The server committed, but the bench never heard it: the run is still in the outbox.
    ASSERT_EQ(StoreRun(server.Db(), run, false, &error), StoreOutcome::Stored);
    // The same run goes into the bench's outbox although the server already has it. It must count
    // as a duplicate, not as sent, and still leave the outbox, or it would be offered again at
    // every send.
    ASSERT_EQ(StoreRun(bench.Db(), run, true, &error), StoreOutcome::Stored);
    const TForwardResult sent = SendOutbox(bench.Db(), server.Db());
    EXPECT_EQ(sent.sent, 0);
    EXPECT_EQ(sent.duplicate, 1);
    EXPECT_EQ(sent.pending, 0);
    EXPECT_EQ(StoreRun(server.Db(), run, false, &error), StoreOutcome::AlreadyStored);
    EXPECT_EQ(Count(server.Db(), QStringLiteral("SELECT COUNT(*) FROM runs")), 1);
    EXPECT_EQ(Count(server.Db(), QStringLiteral("SELECT COUNT(*) FROM steps")),
              static_cast<int>(run.steps.size()));
}

TEST_F(LineServer, TheLinesQueriesAnswerAlikeOnBothDatabases) {
    QString error;
    TRecordConnection server;
    ASSERT_TRUE(server.OpenServer(address, &error)) << error.toStdString();
    for (const TRun& run : generator.Day(QDate(2026, 12, 22), 40)) {
        ASSERT_EQ(StoreRun(bench.Db(), run, true, &error), StoreOutcome::Stored);
    }
    ASSERT_TRUE(SendOutbox(bench.Db(), server.Db()).error.isEmpty());
    const auto onBench = YieldOf(bench.Db(), {}, &error);
    const auto onServer = YieldOf(server.Db(), {}, &error);
    ASSERT_TRUE(onBench && onServer) << error.toStdString();
    // An ASSERT, because the loop indexes both results by the bench's size and would read past the
    // end of a shorter one. Rows are compared by position, so both databases must also return them
    // in a matching order.
    ASSERT_EQ(onBench->size(), onServer->size());
    for (size_t i = 0; i < onBench->size(); ++i) {
        EXPECT_EQ((*onBench)[i].runs, (*onServer)[i].runs);
        EXPECT_EQ((*onBench)[i].firstRunsPassed, (*onServer)[i].firstRunsPassed);
        // Only the counts are compared, so failures that tie may come in a different order on the
        // two databases.
        ASSERT_EQ((*onBench)[i].mostFailed.size(), (*onServer)[i].mostFailed.size());
        for (size_t k = 0; k < (*onBench)[i].mostFailed.size(); ++k)
            EXPECT_EQ((*onBench)[i].mostFailed[k].count, (*onServer)[i].mostFailed[k].count);
    }
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Constructed after QCoreApplication and destroyed before it. Its destructor stops a server
    // still running, and the result is held in a variable so that the shared pointer is cleared
    // first.
    PostgresServer server;
    Server = &server;
    const int result = RUN_ALL_TESTS();
    Server = nullptr;
    return result;
}
