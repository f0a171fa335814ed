// velmar-records as the line's traceability tool, over a bench's file and a PostgreSQL server of
// the test's own whose databases sort text as a server set up in English does: a unit's story
// recorded and told (repairs, the scrap), the same yields and histories from the bench and the
// server, the line's reference units and policy where the line keeps them, and the rights
// init-server gives the benches' role. One server for the binary, so one test.
#include "GeneratedRuns.h"
#include "PostgresServer.h"
#include "RecordsToolRun.h"
#include "ServerStatements.h"
#include "records/RecordConnection.h"
#include "records/RecordStore.h"
#include "records/RecordsSettings.h"
#include "records/RetestPolicy.h"
#include "records/UnitRecords.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {
PostgresServer* Server = nullptr;
bool ServerUp = false;

QString AddressOf(const QString& database, const QString& role = QStringLiteral("postgres")) {
    return QStringLiteral("host=%1 dbname=%2 user=%3").arg(Server->SocketDir(), database, role);
}

void AsSuperuser(const QString& database, const QStringList& statements) {
    RunAsSuperuser(*Server, database, statements);
}

// A line's database as createdb makes it on a server set up in English: text sorted by the
// language's rules, not byte by byte.
void MakeLineDatabase(const QString& name, const QString& owner = QStringLiteral("postgres")) {
    AsSuperuser(
        QStringLiteral("postgres"),
        {QStringLiteral("CREATE DATABASE %1 OWNER %2 TEMPLATE template0 ENCODING 'UTF8' LOCALE_PROVIDER icu "
                        "ICU_LOCALE 'en-US' LOCALE 'C.UTF-8'")
             .arg(name, owner)});
}

QString Open(TRecordConnection& db, const QString& address, ServerUse use = ServerUse::Bench) {
    return OpenServerFor(db, address, use);
}

QDateTime At(int day, int hour, int minute = 0) {
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), QTimeZone(3600));
}

// A bench of its own line: its file, the line's database on the server, and the records
// settings in the bench's folder naming both, as a bench of a line has them.
class TraceTool : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!PostgresServer::Available())
            GTEST_SKIP() << "no PostgreSQL server programs in " << PostgresServer::BinDir;
        ASSERT_TRUE(ServerUp) << Server->Error();
        static int lines = 0;
        line = QStringLiteral("trace_%1").arg(++lines);
        MakeLineDatabase(line);
        address = AddressOf(line);
        ASSERT_EQ(Open(server, address), QString());
        QString error;
        ASSERT_TRUE(bench.OpenBenchFile(BenchPath(), &error)) << error.toStdString();
        TRecordsSettings settings;
        settings.database = BenchPath();
        settings.server = address;
        ASSERT_TRUE(
            SaveRecordsSettings(settings, dir.filePath(QString::fromLatin1(RecordsSettingsFileName))));
    }

    QString BenchPath() const { return dir.filePath(QStringLiteral("bench.sqlite")); }

    // The tool run in the bench's folder, so that it finds the bench's records settings.
    Answer Tool(const QStringList& args) {
        const QByteArray folder = QFile::encodeName(dir.path());
        return RunRecordsTool(args, [folder] {
            if (chdir(folder.constData()) != 0) _exit(127);
        });
    }
    Answer OnBench(const QStringList& args) { return Tool(args + QStringList{"--db", BenchPath()}); }
    Answer OnServer(const QStringList& args) { return Tool(args + QStringList{"--server", address}); }

    TRun Run(const QString& serial, const QDateTime& at, Verdict verdict,
             const QString& station = "bench-1:COM1") {
        TRun run = generator.One(ModelLarch, serial, at, 0);
        run.id = NewRunId();
        run.station = station;
        for (TRunStep& step : run.steps)
            step.result =
                verdict == Verdict::Fail && step.name == "Key 5" ? StepResult::Failed : StepResult::Passed;
        return run;
    }
    TRun Save(TRun run) {
        QString error;
        EXPECT_EQ(StoreRun(bench.Db(), run, true, &error), StoreOutcome::Stored) << error.toStdString();
        return run;
    }
    // The bench's outbox sent on as the station sends it: the runs, then the repairs and scraps.
    void Send() {
        QString error;
        const std::optional<std::vector<TRun>> pending = PendingRuns(bench.Db(), &error);
        ASSERT_TRUE(pending) << error.toStdString();
        const TServerReply reply = StoreOnServer(server.Db(), *pending);
        ASSERT_TRUE(reply.result.error.isEmpty()) << reply.result.error.toStdString();
        ASSERT_TRUE(TakeConfirmed(bench.Db(), reply).isEmpty());
        const TRecordsSent sent = SendRecordOutbox(bench.Db(), server.Db());
        ASSERT_TRUE(sent.error.isEmpty()) << sent.error.toStdString();
        ASSERT_EQ(sent.refused, 0);
    }
    // Both answer, alike to the byte.
    void ExpectBenchAndServerAlike(const std::vector<QStringList>& commands) {
        for (const QStringList& args : commands) {
            SCOPED_TRACE(args.join(' ').toStdString());
            const Answer onBench = OnBench(args);
            const Answer onServer = OnServer(args);
            ASSERT_EQ(onBench.status, 0) << onBench.err.toStdString();
            ASSERT_EQ(onServer.status, 0) << onServer.err.toStdString();
            EXPECT_GT(onBench.out.count('\n'), 1);
            EXPECT_EQ(onBench.out.toStdString(), onServer.out.toStdString());
        }
    }

    QTemporaryDir dir;
    QString line;
    QString address;
    TRecordConnection server;
    TRecordConnection bench;
    TRunGenerator generator;
};
} // namespace

TEST_F(TraceTool, AUnitFailedTwiceRepairedAndPassedTellsItsStory) {
    // The repair is recorded now, so the runs are made around now.
    const QString unit = QStringLiteral("L-9");
    const QDateTime now = QDateTime::currentDateTime();
    const TRun first = Save(Run(unit, now.addSecs(-7200), Verdict::Fail));
    const TRun second = Save(Run(unit, now.addSecs(-3600), Verdict::Fail, "bench-2:COM1"));

    // The repair bench names the failed run by a prefix of its id; the record waits in the outbox.
    const Answer repaired =
        OnBench({"repair", "add", unit, "--run", second.id.left(8), "--code", "R12", "--parts", "C17", "--by",
                 "anna", "--note", "resoldered J3\x1b[2J\nsee sheet"});
    ASSERT_EQ(repaired.status, 0) << repaired.err.toStdString();
    EXPECT_TRUE(repaired.out.contains("against run " + second.id)) << repaired.out.toStdString();
    EXPECT_TRUE(repaired.out.contains("waiting in its outbox")) << repaired.out.toStdString();
    EXPECT_TRUE(OnBench({"outbox"}).out.contains("1 repair(s) and scrap(s) waiting"));
    QString error;
    const auto repairs = ListRepairs(bench.Db(), unit, &error);
    ASSERT_TRUE(repairs && repairs->size() == 1) << error.toStdString();
    const TRepair& repair = repairs->front();
    EXPECT_EQ(repair.failedRunId, second.id);
    EXPECT_TRUE(repair.station.endsWith(":repair")) << repair.station.toStdString();
    EXPECT_TRUE(repair.at.isValid());

    TRun retest = Run(unit, QDateTime::currentDateTime().addSecs(1), Verdict::Pass);
    retest.context.repairId = repair.id;
    retest.context.unitStatus = QStringLiteral("repaired");
    Save(retest);

    const Answer history = OnBench({"history", unit});
    ASSERT_EQ(history.status, 0) << history.err.toStdString();
    std::printf("%s", qPrintable(history.out));
    const QStringList lines = history.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7) << history.out.toStdString(); // unit, heading, four events, status
    const struct {
        const char* event;
        QString run;
        const char* says;
    } events[] = {
        {"run", first.id, "failed: Key 5"},
        {"run", second.id, "failed: Key 5"},
        // A stored text as it is stored, but no terminal obeys it.
        {"repair", second.id, "repair R12; parts: C17; by anna; note: resoldered J3\\x1b[2J\\nsee sheet"},
        {"run", retest.id, "retest after repair R12; status at the scan: repaired"},
    };
    for (int i = 0; i < 4; ++i) {
        const QStringList words = lines[2 + i].simplified().split(' ');
        EXPECT_EQ(words.value(1), events[i].event) << lines[2 + i].toStdString();
        EXPECT_TRUE(lines[2 + i].contains(' ' + events[i].run + "  ")) << lines[2 + i].toStdString();
        EXPECT_TRUE(lines[2 + i].contains(events[i].says)) << lines[2 + i].toStdString();
    }
    EXPECT_TRUE(lines.last().startsWith("Status: passed")) << lines.last().toStdString();
    EXPECT_FALSE(history.out.contains('\x1b'));
    EXPECT_FALSE(OnBench({"repair", "list"}).out.contains('\x1b'));
    const Answer csv = OnBench({"history", unit, "--csv"});
    ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
    EXPECT_TRUE(csv.out.startsWith("when,event,station,model,verdict,run,detail\r\n"))
        << csv.out.toStdString();
    EXPECT_EQ(csv.out.count("\r\n"), 5);

    // First pass no, second pass no, final yes; the report yield 1 of 3; both fails retested, none
    // passed without a repair.
    const Answer yield = OnBench({"yield", "--csv"});
    ASSERT_EQ(yield.status, 0) << yield.err.toStdString();
    EXPECT_TRUE(yield.out.contains("\r\nTOTAL,,,3,1,2,0,33.3%,1,0.0%,0.0%,100.0%,0,Key 5 (2),0\r\n"))
        << yield.out.toStdString();
    const Answer retests = OnBench({"yield", "--retests", "--csv"});
    ASSERT_EQ(retests.status, 0) << retests.err.toStdString();
    EXPECT_TRUE(retests.out.contains("\r\nTOTAL,,,3,1,2,2,0,0.0%,0\r\n")) << retests.out.toStdString();

    // A repair against a run that passed is refused, and nothing is stored.
    const Answer refused =
        OnBench({"repair", "add", unit, "--run", retest.id, "--code", "R1", "--by", "anna"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.err.contains("did not fail")) << refused.err.toStdString();

    Send();
    ExpectBenchAndServerAlike({{"history", unit}, {"history", unit, "--csv"}, {"repair", "list"}});

    // Scrapped on the line's server directly: then no more repairs, and not twice.
    const Answer scrap = OnServer({"scrap", unit, "--by", "mira", "--reason", "cracked housing"});
    ASSERT_EQ(scrap.status, 0) << scrap.err.toStdString();
    EXPECT_TRUE(scrap.out.contains("on the line's server")) << scrap.out.toStdString();
    EXPECT_TRUE(
        OnServer({"scrap", unit, "--by", "mira", "--reason", "again"}).err.contains("scrapped already"));
    EXPECT_TRUE(OnServer({"repair", "add", unit, "--run", second.id, "--code", "R1", "--by", "anna"})
                    .err.contains("was scrapped"));
    const Answer told = OnServer({"history", unit});
    EXPECT_TRUE(told.out.contains("by mira: cracked housing")) << told.out.toStdString();
    EXPECT_TRUE(told.out.contains("Status: scrapped")) << told.out.toStdString();
}

TEST_F(TraceTool, TheBenchAndTheServerGiveTheSameYields) {
    std::vector<TRun> runs = generator.Day(QDate(2026, 12, 21), 90);
    for (TRun& run : generator.Day(QDate(2026, 12, 22), 90))
        runs.push_back(std::move(run));
    // Stations an English collation sorts otherwise than their bytes.
    for (size_t i = 0; i < runs.size(); i += 7)
        runs[i].station = i % 2 ? QStringLiteral("Bench-2:COM1") : QStringLiteral("bench_1:COM1");
    // Two runs of a unit at the same instant: the one whose id comes first by its bytes ("B-1")
    // is its first run.
    TRun fail = Run(QStringLiteral("X-1"), At(21, 12), Verdict::Fail);
    fail.id = QStringLiteral("B-1");
    TRun pass = Run(QStringLiteral("X-1"), At(21, 12), Verdict::Pass);
    pass.id = QStringLiteral("a-1");
    runs.push_back(fail);
    runs.push_back(pass);
    // A reference unit, on the line's list and copied to the bench.
    runs.push_back(Run(QStringLiteral("REF-1"), At(21, 6), Verdict::Pass));
    runs.push_back(Run(QStringLiteral("REF-1"), At(22, 6), Verdict::Fail));
    QString error;
    ASSERT_TRUE(AddReferenceUnit(server.Db(), QStringLiteral("REF-1"), QStringLiteral("mira"), &error));
    ASSERT_EQ(CopyLineSettings(server.Db(), bench.Db()), QString());
    for (const TRun& run : runs)
        Save(run);
    // A repair between some unit's fail and its pass.
    for (size_t i = 1; i < runs.size(); ++i)
        if (VerdictOf(runs[i - 1]) == Verdict::Fail && runs[i].serialNumber == runs[i - 1].serialNumber) {
            TRepair repair{NewRunId(), runs[i - 1].serialNumber,       runs[i - 1].id, "R4", "", "anna", "",
                           "r:repair", runs[i - 1].started.addSecs(60)};
            ASSERT_EQ(StoreRepair(bench.Db(), repair, true, &error), StoreOutcome::Stored)
                << error.toStdString();
            break;
        }
    Send();

    ExpectBenchAndServerAlike({
        {"yield"},
        {"yield", "--csv"},
        {"yield", "--day", "2026-12-22"},
        {"yield", "--model", "birch", "--from", "2026-12-21", "--to", "2026-12-22", "--csv"},
        {"yield", "--station", "Bench-2:COM1"},
        {"yield", "--retests"},
        {"yield", "--retests", "--csv", "--day", "2026-12-21"},
        {"list", "--csv", "--serial", "X-1"},
    });
    const Answer x = OnServer({"yield", "--serial", "X-1", "--csv"});
    EXPECT_TRUE(x.out.contains("\r\nTOTAL,,,2,1,1,0,50.0%,1,0.0%,100.0%,100.0%,")) << x.out.toStdString();
    const Answer all = OnServer({"yield"});
    EXPECT_TRUE(all.out.trimmed().endsWith("reference runs: 2")) << all.out.toStdString();
}

TEST_F(TraceTool, ReferenceUnitsAndThePolicyAreKeptWhereTheLineKeepsThem) {
    const Answer added = OnServer({"reference", "add", "REF-7", "--by", "mira"});
    ASSERT_EQ(added.status, 0) << added.err.toStdString();
    EXPECT_TRUE(OnServer({"reference", "list"}).out.simplified().contains("REF-7 mira"));
    EXPECT_TRUE(OnServer({"reference", "list", "REF-8"}).out.endsWith("\n0 reference units\n"));
    EXPECT_TRUE(OnServer({"reference", "add", "REF-7"}).err.contains("a reference unit already"));
    // This bench's settings name the line's server: its own copy of the list is not for changing.
    const Answer onBench = OnBench({"reference", "add", "REF-8"});
    EXPECT_EQ(onBench.status, 2);
    EXPECT_TRUE(onBench.err.contains("give --server")) << onBench.err.toStdString();

    const Answer set = OnServer({"policy", "set", "fails_before_rework", "2"});
    ASSERT_EQ(set.status, 0) << set.err.toStdString();
    const Answer wrong = OnServer({"policy", "set", "fails_before_rework", "many"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.err.contains("is a count from 0")) << wrong.err.toStdString();
    EXPECT_TRUE(OnBench({"policy", "set", "passed_again", "allow"}).err.contains("[policy] section"));

    const Answer policy = OnServer({"policy"});
    ASSERT_EQ(policy.status, 0) << policy.err.toStdString();
    EXPECT_TRUE(policy.out.contains("from its server")) << policy.out.toStdString();
    EXPECT_TRUE(policy.out.contains("  fails_before_rework     2\n")) << policy.out.toStdString();
    EXPECT_TRUE(OnBench({"policy"}).out.contains("holds no copy of a line's retest policy"));
    ASSERT_EQ(CopyLineSettings(server.Db(), bench.Db()), QString());
    const Answer copied = OnBench({"policy"});
    EXPECT_TRUE(copied.out.contains("last copied it from the line's server, at "))
        << copied.out.toStdString();
    EXPECT_TRUE(copied.out.contains("  fails_before_rework     2\n")) << copied.out.toStdString();

    // The unit's status follows the line's policy: two fails send it to rework.
    Save(Run(QStringLiteral("L-5"), At(21, 8), Verdict::Fail));
    Save(Run(QStringLiteral("L-5"), At(21, 9), Verdict::Fail));
    EXPECT_TRUE(OnBench({"history", "L-5"}).out.contains("Status: in rework"));

    EXPECT_TRUE(OnServer({"reference", "remove", "REF-7"}).out.contains("no longer a reference unit"));
    EXPECT_TRUE(OnServer({"reference", "remove", "REF-7"}).err.contains("is no reference unit"));
}

// The line set up as docs/records.md says: after init-server a bench's role records runs with
// their context, repairs and scraps and reads the line's list and policy, and changes neither.
TEST(TraceRoles, TheBenchesRoleRecordsRepairsAndReadsTheLinesListAndPolicy) {
    if (!PostgresServer::Available()) GTEST_SKIP() << "no PostgreSQL server programs";
    ASSERT_TRUE(ServerUp) << Server->Error();
    AsSuperuser(QStringLiteral("postgres"),
                {QStringLiteral("CREATE ROLE roles_owner LOGIN"),
                 QStringLiteral("CREATE ROLE roles_bench NOLOGIN"),
                 QStringLiteral("CREATE ROLE roles_bench3 LOGIN IN ROLE roles_bench")});
    MakeLineDatabase(QStringLiteral("roles"), QStringLiteral("roles_owner"));
    AsSuperuser(QStringLiteral("roles"), {QStringLiteral("ALTER SCHEMA public OWNER TO roles_owner"),
                                          QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC")});
    const Answer init = RunRecordsTool(
        {"init-server", "--server", AddressOf("roles", "roles_owner"), "--bench-role", "roles_bench"});
    ASSERT_EQ(init.status, 0) << init.err.toStdString();
    EXPECT_TRUE(init.out.contains("repairs and scraps")) << init.out.toStdString();

    TRecordConnection db;
    ASSERT_EQ(Open(db, AddressOf("roles", "roles_bench3")), QString());
    TRunGenerator generator;
    TRun run = generator.One(ModelLarch, QStringLiteral("L-1"), At(21, 8), 100);
    run.context.unitStatus = QStringLiteral("new");
    QString error;
    EXPECT_EQ(StoreRun(db.Db(), run, false, &error), StoreOutcome::Stored) << error.toStdString();
    const TRepair repair{NewRunId(), run.serialNumber, run.id, "R12", "", "anna", "", "r:repair", At(21, 9)};
    EXPECT_EQ(StoreRepair(db.Db(), repair, false, &error), StoreOutcome::Stored) << error.toStdString();
    const TScrap scrap{NewRunId(), run.serialNumber, "mira", "cracked", "r:repair", At(21, 10)};
    EXPECT_EQ(StoreScrap(db.Db(), scrap, false, &error), StoreOutcome::Stored) << error.toStdString();
    EXPECT_TRUE(ReferenceUnits(db.Db(), &error)) << error.toStdString();
    QStringList problems;
    EXPECT_TRUE(LoadLinePolicy(db.Db(), &problems, &error)) << error.toStdString();
    EXPECT_FALSE(AddReferenceUnit(db.Db(), QStringLiteral("REF-1"), QStringLiteral("x"), &error));
    EXPECT_TRUE(error.contains("permission denied")) << error.toStdString();
    EXPECT_FALSE(
        SetLinePolicyValue(db.Db(), QStringLiteral("fails_before_rework"), QStringLiteral("9"), &error));
    EXPECT_TRUE(error.contains("permission denied")) << error.toStdString();
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    PostgresServer server;
    Server = &server;
    ServerUp = PostgresServer::Available() && server.Start();
    const int result = RUN_ALL_TESTS();
    Server = nullptr;
    return result;
}
