// velmar-records export over the line's server gives what it gives over the bench's file, byte
// for byte, for the same runs sent to the server as the station sends them; and an export that
// cannot finish (the server gone midway, a damaged file, a full disk) says so and leaves no file
// behind. The server is a PostgreSQL of the test's own whose database sorts text as a line server
// set up in English does.
#include "GeneratedRuns.h"
#include "PostgresServer.h"
#include "records/RecordConnection.h"
#include "records/RecordQueries.h"
#include "records/RecordStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
PostgresServer* Server = nullptr;
constexpr const char* LineDb = "line_en";

struct Answer {
    int status = -1;
    QByteArray out;
    QString err;
};

// Empty when a and b are the same bytes; otherwise the first line where they differ, from both.
std::string FirstDifference(const QByteArray& a, const QByteArray& b) {
    if (a == b) return {};
    const QList<QByteArray> left = a.split('\n');
    const QList<QByteArray> right = b.split('\n');
    qsizetype i = 0;
    while (i < left.size() && i < right.size() && left[i] == right[i])
        ++i;
    return "line " + std::to_string(i + 1) + " of " + std::to_string(left.size()) + ":\n  " +
           left.value(i).left(300).toStdString() + "\n  " + right.value(i).left(300).toStdString();
}

Answer Tool(const QStringList& args) {
    QProcess tool;
    tool.start(QStringLiteral(VELMAR_RECORDS_PATH), args);
    Answer answer;
    if (!tool.waitForFinished(120000)) return answer;
    answer.status = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    answer.out = tool.readAllStandardOutput();
    answer.err = QString::fromUtf8(tool.readAllStandardError());
    return answer;
}

// Runs whose fields the two databases could each give back in their own way: ids that sort
// differently by case and punctuation under an English collation, all started at one instant;
// untested steps with no time, an empty unit version, an unfinished run, no steps at all, text
// that needs quoting, offsets west of UTC and UTC itself, counters large and negative.
std::vector<TRun> AwkwardRuns(TRunGenerator& generator) {
    const QDateTime at(QDate(2026, 12, 22), QTime(9, 30, 0, 250), QTimeZone(3600));
    std::vector<TRun> runs;
    for (const char* id : {"b-2", "B-1", "a_1", "a-1", "A1", "\xc3\xa4-1", "z"}) {
        TRun run = generator.One(ModelBirch, QStringLiteral("B261222-90001"), at, 50);
        run.id = QString::fromUtf8(id);
        runs.push_back(run);
    }
    TRun& odd = runs[0];
    odd.unitVersion.clear();
    odd.operatorName = QStringLiteral("Zo\u00eb \"the\" tester, line 2");
    odd.steps[0].result = StepResult::Untested;
    odd.steps[0].at = QDateTime();
    odd.steps[1].detail = QStringLiteral("read 0x1F,\nexpected 0x2F");
    odd.counters = {{QStringLiteral("Dropped_Late"), -1}, {QStringLiteral("dropped-early"), 1LL << 40}};
    runs[1].ended = QDateTime();
    runs[2].steps.clear();
    runs[2].counters.clear();
    runs[3].started = at.toOffsetFromUtc(-(3 * 3600 + 1800));
    runs[4].started = at.toUTC();
    return runs;
}

class ServerExport : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!PostgresServer::Available())
            GTEST_SKIP() << "no PostgreSQL server programs in " << PostgresServer::BinDir;
        ASSERT_TRUE(Server->Start()) << Server->Error();
        address = Server->Address().replace(QStringLiteral("dbname=postgres"),
                                            QStringLiteral("dbname=") + QLatin1String(LineDb));
        QString error;
        ASSERT_TRUE(ParseServerAddress(address, &parsed, &error)) << error.toStdString();
        ASSERT_TRUE(server.OpenServer(parsed, &error)) << error.toStdString();
        QSqlQuery(server.Db())
            .exec(QStringLiteral("TRUNCATE run_context, run_counters, steps, runs"));
        ASSERT_TRUE(bench.OpenBenchFile(BenchPath(), &error)) << error.toStdString();
    }
    void TearDown() override {
        server.Close();
        bench.Close();
        if (Server) Server->Stop();
    }

    QString BenchPath() const { return dir.filePath(QStringLiteral("bench.sqlite")); }

    // Saved on the bench with the outbox, then sent on as the station sends them.
    void Save(const std::vector<TRun>& runs) {
        QString error;
        for (const TRun& run : runs)
            ASSERT_EQ(StoreRun(bench.Db(), run, true, &error), StoreOutcome::Stored) << error.toStdString();
        const std::optional<std::vector<TRun>> pending = PendingRuns(bench.Db(), &error);
        ASSERT_TRUE(pending) << error.toStdString();
        const TServerReply reply = StoreOnServer(server.Db(), *pending);
        ASSERT_TRUE(reply.result.error.isEmpty()) << reply.result.error.toStdString();
        ASSERT_EQ(reply.result.sent, static_cast<int>(runs.size()));
        ASSERT_TRUE(TakeConfirmed(bench.Db(), reply).isEmpty());
    }

    QTemporaryDir dir;
    QString address;
    TServerAddress parsed;
    TRecordConnection server;
    TRecordConnection bench;
};
} // namespace

TEST_F(ServerExport, BothStoresExportTheSameBytesInBothFormats) {
    TRunGenerator generator;
    std::vector<TRun> runs = generator.Day(QDate(2026, 12, 22), 60);
    for (TRun& run : AwkwardRuns(generator))
        runs.push_back(std::move(run));
    Save(runs);
    bench.Close();
    server.Close();

    const struct {
        const char* format;
        QStringList filter;
    } cases[] = {
        {"--csv", {}},
        {"--json", {}},
        {"--csv", {QStringLiteral("--model"), QStringLiteral("Birch")}},
        {"--json",
         {QStringLiteral("--day"), QStringLiteral("2026-12-22"), QStringLiteral("--verdict"),
          QStringLiteral("fail")}},
    };
    for (const auto& c : cases) {
        const QStringList args =
            QStringList{QStringLiteral("export"), QString::fromLatin1(c.format)} + c.filter;
        const Answer onBench = Tool(args + QStringList{QStringLiteral("--db"), BenchPath()});
        const Answer onServer = Tool(args + QStringList{QStringLiteral("--server"), address});
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        ASSERT_EQ(onBench.status, 0) << onBench.err.toStdString();
        ASSERT_EQ(onServer.status, 0) << onServer.err.toStdString();
        EXPECT_GT(onBench.out.count('\n'), 10);
        EXPECT_EQ(FirstDifference(onBench.out, onServer.out), "");
    }
    // The same through a file, in place only once whole.
    const QString csvPath = dir.filePath(QStringLiteral("out.csv"));
    ASSERT_EQ(Tool({QStringLiteral("export"), QStringLiteral("--csv"), QStringLiteral("--server"), address,
                    QStringLiteral("--output"), csvPath})
                  .status,
              0);
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(FirstDifference(csv.readAll(), Tool({QStringLiteral("export"), QStringLiteral("--csv"),
                                                   QStringLiteral("--db"), BenchPath()})
                                                 .out),
              "");
}

// The server gone after the first few hundred runs: the export fails, it does not end as if done.
TEST_F(ServerExport, ServerLostMidwayFailsTheExport) {
    TRunGenerator generator;
    Save(generator.Day(QDate(2026, 12, 21), 1200));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString error;
    int reported = 0;
    const bool done = ExportRuns(server.Db(), {}, ExportFormat::Csv, out, &error, [&](int written, int) {
        if (reported++ == 0 && written < 1000) Server->Stop(true);
    });
    EXPECT_FALSE(done);
    EXPECT_GT(reported, 0);
    EXPECT_FALSE(error.isEmpty());
}

// An export that cannot finish, whether it cannot read a damaged bench file to the end or cannot
// write what it read: status 2, no file where --output points and nothing left beside it, and on
// standard output the error on stderr saying the export there is incomplete.
TEST_F(ServerExport, ExportThatCannotFinishSaysSoAndLeavesNoFile) {
    TRunGenerator generator;
    QString error;
    const std::vector<TRun> runs = generator.Day(QDate(2026, 12, 21), 200);
    for (const TRun& run : runs)
        ASSERT_EQ(StoreRun(bench.Db(), run, false, &error), StoreOutcome::Stored) << error.toStdString();
    qint64 page = 0;
    qint64 pageSize = 0;
    {
        QSqlQuery pages(bench.Db());
        ASSERT_TRUE(pages.exec(QStringLiteral("SELECT max(pageno) FROM dbstat WHERE name = 'steps'"
                                              " AND pagetype = 'leaf'")) &&
                    pages.next());
        page = pages.value(0).toLongLong();
        ASSERT_TRUE(pages.exec(QStringLiteral("PRAGMA page_size")) && pages.next());
        pageSize = pages.value(0).toLongLong();
    }
    // Everything in the file itself, and the connection really closed (no statement left open to
    // keep it): a page still in the log would be read instead of the damaged one.
    QSqlQuery(bench.Db()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    bench.Close();
    ASSERT_EQ(QFileInfo(BenchPath() + QStringLiteral("-wal")).size(), 0);

    // A disk that takes nothing: one run, well within what is buffered before the first write.
    QProcess full;
    full.setStandardOutputFile(QStringLiteral("/dev/full"));
    full.start(QStringLiteral(VELMAR_RECORDS_PATH),
               {QStringLiteral("export"), QStringLiteral("--csv"), QStringLiteral("--db"), BenchPath(),
                QStringLiteral("--serial"), runs[0].serialNumber});
    ASSERT_TRUE(full.waitForFinished(60000));
    EXPECT_EQ(full.exitCode(), 2);
    EXPECT_TRUE(full.readAllStandardError().contains("incomplete"));

    {
        QFile file(BenchPath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((page - 1) * pageSize + 8));
        file.write(QByteArray(static_cast<int>(pageSize) - 16, '\xff'));
    }
    const QString output = dir.filePath(QStringLiteral("export.csv"));
    for (const char* format : {"--csv", "--json"}) {
        SCOPED_TRACE(format);
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        const Answer toFile = Tool({QStringLiteral("export"), QString::fromLatin1(format),
                                    QStringLiteral("--db"), BenchPath(), QStringLiteral("--output"), output});
        EXPECT_EQ(toFile.status, 2) << toFile.err.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), files);
        const Answer toStdout = Tool(
            {QStringLiteral("export"), QString::fromLatin1(format), QStringLiteral("--db"), BenchPath()});
        EXPECT_EQ(toStdout.status, 2);
        EXPECT_TRUE(toStdout.err.contains(QLatin1String("incomplete"))) << toStdout.err.toStdString();
    }
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    PostgresServer server;
    Server = &server;
    // The line's database as createdb makes it on a server set up in English: text sorted by
    // the language's rules (case and punctuation weigh less than letters), not byte by byte.
    if (PostgresServer::Available() && server.Start()) {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("admin"));
        admin.setHostName(server.SocketDir());
        admin.setDatabaseName(QStringLiteral("postgres"));
        admin.setUserName(QStringLiteral("postgres"));
        if (!admin.open() ||
            !QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'"
                                                  " LOCALE_PROVIDER icu ICU_LOCALE 'en-US' LOCALE 'C.UTF-8'")
                                       .arg(QLatin1String(LineDb)))) {
            std::fprintf(stderr, "cannot make the line's database\n");
            return 1;
        }
        admin.close();
        admin = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("admin"));
        server.Stop();
    }
    const int result = RUN_ALL_TESTS();
    Server = nullptr;
    return result;
}
