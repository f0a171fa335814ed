// One unit's story on a bench of a line, against a PostgreSQL server of the test's own: failed
// twice under the line's policy and refused, refused still while the server is away (the bench
// kept the line's policy), repaired and passed while it is away, and every record on the server
// once when it is back, with the same history from both stores.
#include "GeneratedRuns.h"
#include "PostgresServer.h"
#include "WaitFor.h"
#include "records/RecordConnection.h"
#include "records/RecordStore.h"
#include "records/RetestPolicy.h"
#include "records/ServerSender.h"
#include "records/UnitLookup.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Plays bench work through a local SQLite file and a PostgreSQL server that main owns and lends to
// the tests through this pointer. Runs and repairs are stored on the bench first, a send carries
// what is waiting to the server, and a lookup then judges the unit from whichever store answers.
// The fixture starts the server before each test and stops it after, and a test may stop and
// restart it in between. The pointer is set only while RUN_ALL_TESTS runs.
PostgresServer* Server = nullptr;

// Gives -1 when the query fails or has no row, so an error can't pass for a count of zero.
int Count(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    return query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
}

// GoogleTest builds a new fixture for every test, so each has its own directory and bench file,
// while the server object is shared.
class UnitStory : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!PostgresServer::Available()) GTEST_SKIP() << "no PostgreSQL server programs";
        ASSERT_TRUE(Server->Start()) << Server->Error();
        benchPath = dir.filePath(QStringLiteral("bench.sqlite"));
        QString error;
        ASSERT_TRUE(bench.OpenBenchFile(benchPath, &error)) << error.toStdString();
        TServerAddress address;
        ASSERT_TRUE(ParseServerAddress(Server->Address(), &address, &error));
        TRecordConnection owner;
        TServerSession session;
        session.use = ServerUse::Owner;
        ASSERT_TRUE(owner.OpenServer(address, &error, session)) << error.toStdString();
        // The limit is written to the server only; the bench has to learn it through a later
        // contact. With 2, the failed runs at minutes 0 and 30 are enough to send the unit to
        // rework.
        ASSERT_TRUE(SetLinePolicyValue(owner.Db(), QStringLiteral("fails_before_rework"), QStringLiteral("2"), &error))
            << error.toStdString();
    }
    // GoogleTest calls this even when SetUp skipped or failed, so Stop may meet a server that was
    // never started.
    void TearDown() override { Server->Stop(); }

    // The minute sets both the time and the id: Run(30, false) is at 08:30 with id LR-0042-run-30.
    // Two runs of one test therefore need different minutes, and the repairs below spell out ids
    // of this form.
    TRun Run(int minute, bool pass) {
        TRun run = generator.One(ModelLarch, Serial, T0.addSecs(60 * minute), pass ? 0 : 100);
        run.id = QStringLiteral("%1-run-%2").arg(Serial).arg(minute);
        return run;
    }
    // A failed ASSERT here leaves only this helper; the calling test carries on.
    void Save(const TRun& run) {
        QString error;
        ASSERT_EQ(StoreRun(bench.Db(), run, true, &error), StoreOutcome::Stored) << error.toStdString();
    }
    // The outbox sent as the station sends it, on the sender's thread.
    TServerReply Send() {
        TServerSender sender;
        // Stays empty until the callback fills it, which tells a missing reply from one that
        // reports nothing sent.
        std::optional<TServerReply> reply;
        auto count = std::make_shared<std::atomic<int>>(OutboxSize(bench.Db()));
        EXPECT_TRUE(sender.SendOutbox(Server->Address(), benchPath, count,
                                      [&](const TServerReply& r) { reply = r; }));
        // EXPECT, because ASSERT can't be used in a function that returns a value. After 30 s
        // without a reply the caller gets a default one.
        EXPECT_TRUE(WaitFor([&] { return reply.has_value(); }, 30000));
        return reply.value_or(TServerReply());
    }
    TUnitLookup LookUp() {
        TUnitLookupAsk ask;
        ask.serialNumber = Serial;
        ask.station = QStringLiteral("bench-1:COM1");
        // The limit, in seconds, is libpq's; it bounds how long a lookup waits for a server that
        // doesn't respond.
        ask.serverAddress = Server->Address() + QStringLiteral(" connect_timeout=2");
        ask.benchPath = benchPath;
        // A fixed time after all the runs, so the outcome doesn't hang on the machine's clock.
        ask.now = T0.addDays(1);
        return LookUpUnit(ask);
    }
    // Connects anew on each call, so it also works after the server has been restarted; -1 means
    // no connection or a failed query.
    int OnServer(const char* sql) {
        TRecordConnection server;
        TServerAddress address;
        QString error;
        if (!ParseServerAddress(Server->Address(), &address, &error) || !server.OpenServer(address, &error)) return -1;
        return Count(server.Db(), QString::fromLatin1(sql));
    }

    const QString Serial = QStringLiteral("LR-0042");
    const QDateTime T0 = QDateTime::fromString(QStringLiteral("2026-12-21T08:00:00+01:00"), Qt::ISODate);
    // Declared before the bench connection, so it is destroyed after it and the directory outlasts
    // the open database.
    QTemporaryDir dir;
    QString benchPath;
    TRecordConnection bench;
    TRunGenerator generator;
};

TEST_F(UnitStory, FailedTwiceRefusedRepairedOfflinePassedAndEveryRecordOnTheServerOnce) {
    Save(Run(0, false));
    Save(Run(30, false));
    const TServerReply first = Send();
    EXPECT_EQ(first.result.sent, 2) << first.result.error.toStdString();
    // The contact brought the line's policy to the bench.
    EXPECT_TRUE(LineSettingsCopied(bench.Db()).isValid());

    const TUnitLookup atLine = LookUp();
    ASSERT_TRUE(atLine.answered) << atLine.error.toStdString();
    EXPECT_TRUE(atLine.fromServer) << atLine.serverError.toStdString();
    EXPECT_EQ(atLine.history.runs.size(), 2u);
    EXPECT_EQ(UnitStatusText(atLine.status), "in rework");
    EXPECT_EQ(atLine.decision.kind, TScanDecision::Refused);
    EXPECT_TRUE(atLine.decision.words.contains("to rework")) << atLine.decision.words.toStdString();

    ASSERT_TRUE(Server->Stop());
    const TUnitLookup away = LookUp();
    ASSERT_TRUE(away.answered) << away.error.toStdString();
    EXPECT_TRUE(away.offline);
    EXPECT_TRUE(away.SourceText().contains("did not answer")) << away.SourceText().toStdString();
    EXPECT_EQ(away.policy.failsBeforeRework, 2); // the line's, as the bench kept it
    EXPECT_EQ(away.decision.kind, TScanDecision::Refused);

    // Repaired and retested while the server is away.
    TRepair repair;
    repair.id = QStringLiteral("repair-1");
    repair.serialNumber = Serial;
    repair.failedRunId = Serial + QStringLiteral("-run-30");
    repair.code = QStringLiteral("R12");
    repair.parts = QStringLiteral("keypad");
    repair.technician = QStringLiteral("tom");
    repair.station = QStringLiteral("bench-9:repair");
    // 09:00, between the failure at 08:30 and the passing run at 09:30.
    repair.at = T0.addSecs(3600);
    EXPECT_EQ(RepairProblem(bench.Db(), repair), QString());
    QString error;
    ASSERT_EQ(StoreRepair(bench.Db(), repair, true, &error), StoreOutcome::Stored) << error.toStdString();
    const TUnitLookup repaired = LookUp();
    EXPECT_EQ(UnitStatusText(repaired.status), "repaired");
    EXPECT_EQ(repaired.decision.kind, TScanDecision::Allowed);
    EXPECT_EQ(repaired.status.openRepairId, repair.id);
    TRun pass = Run(90, true);
    // Ties the passing run to the repair that allowed it; the run_context count and both histories
    // below look for this id.
    pass.context.repairId = repaired.status.openRepairId;
    pass.context.unitStatus = UnitStatusText(repaired.status);
    Save(pass);
    EXPECT_EQ(Send().result.sent, 0); // nothing reaches a server that is down

    ASSERT_TRUE(Server->Start()) << Server->Error();
    const TServerReply back = Send();
    // One run and one repair were waiting. They are counted apart: the run here, the repair in
    // recordsSent.
    EXPECT_EQ(back.result.sent, 1) << back.result.error.toStdString();
    EXPECT_EQ(back.recordsSent, 1);
    EXPECT_EQ(back.recordsWaiting, 0);
    EXPECT_EQ(Send().result.sent, 0);
    EXPECT_EQ(OnServer("SELECT COUNT(*) FROM runs"), 3);
    EXPECT_EQ(OnServer("SELECT COUNT(*) FROM repairs"), 1);
    EXPECT_EQ(OnServer("SELECT COUNT(*) FROM run_context WHERE repair_id = 'repair-1'"), 1);

    // The same story from both stores.
    const TUnitLookup there = LookUp();
    ASSERT_TRUE(there.fromServer);
    // The same question with only the server address emptied, so the answer has to come from the
    // bench file.
    TUnitLookupAsk ask = there.asked;
    ask.serverAddress.clear();
    const TUnitLookup here = LookUpUnit(ask);
    for (const TUnitLookup* found : {&there, &here}) {
        ASSERT_EQ(found->history.runs.size(), 3u);
        EXPECT_EQ(found->history.runs[2].context.repairId, repair.id);
        ASSERT_EQ(found->history.repairs.size(), 1u);
        EXPECT_EQ(found->history.repairs[0].failedRunId, repair.failedRunId);
        EXPECT_EQ(UnitStatusText(found->status), "passed");
        EXPECT_FALSE(found->history.runs[0].failedSteps.isEmpty());
    }
    // Indexing up to 2 relies on the size assertions above, which end the test if either history
    // is short.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(there.history.runs[i].runId, here.history.runs[i].runId);
}

TEST_F(UnitStory, ARepairIsRefusedAgainstAPassedRunOrAnotherUnitsRun) {
    Save(Run(0, true));
    TRepair repair;
    repair.id = QStringLiteral("repair-2");
    repair.serialNumber = Serial;
    repair.failedRunId = Serial + QStringLiteral("-run-0");
    repair.code = QStringLiteral("R1");
    repair.technician = QStringLiteral("tom");
    EXPECT_TRUE(RepairProblem(bench.Db(), repair).contains("did not fail"));
    // The run is still a passed one, but now the mismatch of units must be named.
    repair.serialNumber = QStringLiteral("LR-9999");
    EXPECT_TRUE(RepairProblem(bench.Db(), repair).contains("is a run of unit LR-0042"));
    repair.failedRunId = QStringLiteral("no-such-run");
    EXPECT_TRUE(RepairProblem(bench.Db(), repair).contains("no run no-such-run"));
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Lives in main so that it outlasts every fixture that reaches it through the pointer.
    PostgresServer server;
    Server = &server;
    const int result = RUN_ALL_TESTS();
    Server = nullptr;
    return result;
}
