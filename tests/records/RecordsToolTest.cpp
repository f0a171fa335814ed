// velmar-records over a bench database of a few hundred generated runs: what list, show, export
// and yield answer, checked against the runs themselves, and errors in one line with status 2.
#include "GeneratedRuns.h"
#include "RecordsToolRun.h"
#include "records/RecordConnection.h"
#include "records/RecordStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {
const QDate Day1(2026, 12, 21);
const QDate Day2(2026, 12, 22);

class RecordsTool : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder = new QTemporaryDir();
        TRunGenerator generator;
        runs = new std::vector<TRun>(generator.Day(Day1, 120));
        for (TRun& run : generator.Day(Day2, 120))
            runs->push_back(std::move(run));
        TRecordConnection db;
        QString error;
        ASSERT_TRUE(db.OpenBenchFile(Db(), &error)) << error.toStdString();
        for (const TRun& run : *runs)
            ASSERT_EQ(StoreRun(db.Db(), run, false, &error), StoreOutcome::Stored) << error.toStdString();
    }
    static void TearDownTestSuite() {
        delete runs;
        delete folder;
    }
    static QString Db() { return folder->filePath(QStringLiteral("records.sqlite")); }

    static Answer Tool(QStringList args, bool withDb = true) {
        if (withDb) args << QStringLiteral("--db") << Db();
        return RunRecordsTool(args);
    }

    static int CountRuns(const std::function<bool(const TRun&)>& selected) {
        int n = 0;
        for (const TRun& run : *runs)
            n += selected(run) ? 1 : 0;
        return n;
    }

    static QTemporaryDir* folder;
    static std::vector<TRun>* runs;
};
QTemporaryDir* RecordsTool::folder = nullptr;
std::vector<TRun>* RecordsTool::runs = nullptr;
} // namespace

TEST_F(RecordsTool, ListSelectsByEveryFilter) {
    const TRun& some = runs->at(17);
    const struct {
        QStringList args;
        std::function<bool(const TRun&)> selected;
    } cases[] = {
        {{}, [](const TRun&) { return true; }},
        {{"--model", "Larch", "--verdict", "fail"},
         [](const TRun& r) { return r.model == "Larch" && VerdictOf(r) == Verdict::Fail; }},
        {{"--serial", some.serialNumber}, [&](const TRun& r) { return r.serialNumber == some.serialNumber; }},
        {{"--station", "bench-2:COM1", "--day", Day2.toString(Qt::ISODate)},
         [](const TRun& r) { return r.station == "bench-2:COM1" && r.started.date() == Day2; }},
        {{"--from", Day2.toString(Qt::ISODate)}, [](const TRun& r) { return r.started.date() >= Day2; }},
    };
    for (const auto& c : cases) {
        const Answer answer = Tool(QStringList{"list"} + c.args);
        ASSERT_EQ(answer.status, 0) << answer.err.toStdString();
        const QStringList lines = answer.out.split('\n', Qt::SkipEmptyParts);
        const int expected = CountRuns(c.selected);
        EXPECT_EQ(lines.size(), expected + 2) << c.args.join(' ').toStdString(); // heading and total
        EXPECT_EQ(lines.last(), QString::fromLatin1(expected == 1 ? "%1 run" : "%1 runs").arg(expected));
    }
}

TEST_F(RecordsTool, ShowGivesTheWholeRun) {
    const TRun& run = runs->at(5);
    const Answer answer = Tool({"show", run.id});
    ASSERT_EQ(answer.status, 0) << answer.err.toStdString();
    EXPECT_TRUE(answer.out.contains("Serial    " + run.serialNumber));
    EXPECT_TRUE(answer.out.contains(QStringLiteral("Verdict   ") + VerdictName(VerdictOf(run))));
    EXPECT_TRUE(answer.out.contains("Started   " + RunTimeText(run.started)));
    for (const TRunStep& step : run.steps)
        EXPECT_TRUE(answer.out.contains(step.name)) << step.name.toStdString();
}

TEST_F(RecordsTool, ExportWritesEveryRunAndStepAndTellsItsProgress) {
    const QString csvPath = folder->filePath("all.csv");
    const Answer csv = Tool({"export", "--csv", "--output", csvPath});
    ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
    QFile file(csvPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    size_t steps = 0;
    for (const TRun& run : *runs)
        steps += run.steps.size();
    EXPECT_EQ(static_cast<size_t>(file.readAll().count("\r\n")), steps + 1);
    EXPECT_TRUE(csv.err.contains(QStringLiteral("exported %1 of %1 runs").arg(runs->size())))
        << csv.err.toStdString();

    const Answer json = Tool({"export", "--json", "--model", "Cedar"});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    const QJsonArray array = QJsonDocument::fromJson(json.out.toUtf8()).array();
    EXPECT_EQ(array.size(), CountRuns([](const TRun& r) { return r.model == "Cedar"; }));
    const QJsonObject first = array.first().toObject();
    EXPECT_EQ(first.value("model").toString(), "Cedar");
    EXPECT_EQ(first.value("steps").toArray().size(), 25); // 22 keys and 3 questions
    EXPECT_TRUE(first.value("counters").toObject().contains("full_link_resets"));
}

TEST_F(RecordsTool, YieldCountsFirstRunsPerModelDayAndStation) {
    const Answer answer = Tool({"yield", "--day", Day1.toString(Qt::ISODate)});
    ASSERT_EQ(answer.status, 0) << answer.err.toStdString();
    std::printf("%s", qPrintable(answer.out));

    // The first run of each unit, from the runs themselves.
    std::map<QString, std::pair<int, int>> firstPass; // "model day station" -> first runs, passed
    std::map<QString, int> total;
    std::map<QString, bool> seen;
    for (const TRun& run : *runs) {
        const QString key = run.model + ' ' + run.started.date().toString(Qt::ISODate) + ' ' + run.station;
        if (run.started.date() != Day1) continue;
        ++total[key];
        if (seen[run.serialNumber]) continue;
        seen[run.serialNumber] = true;
        ++firstPass[key].first;
        firstPass[key].second += VerdictOf(run) == Verdict::Pass;
    }
    const QStringList lines = answer.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), static_cast<int>(total.size()) + 1);
    for (const QString& line : lines.mid(1)) {
        const QStringList f = line.simplified().split(' ');
        const QString key = f[0] + ' ' + f[1] + ' ' + f[2];
        ASSERT_TRUE(total.count(key)) << line.toStdString();
        EXPECT_EQ(f[3].toInt(), total[key]) << line.toStdString();
        EXPECT_EQ(f[6], QStringLiteral("(%1/%2)").arg(firstPass[key].second).arg(firstPass[key].first))
            << line.toStdString();
    }
}

TEST_F(RecordsTool, ErrorsAreOneLineWithStatusTwo) {
    QFile damaged(folder->filePath("damaged.sqlite"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a database at all");
    damaged.close();
    const struct {
        QStringList args;
        bool withDb;
        const char* says;
    } cases[] = {
        {{}, true, "no command"},
        {{"frobnicate"}, true, "unknown command"},
        {{"show"}, true, "show needs one run id"},
        {{"show", "no-such-run"}, true, "no run no-such-run"},
        {{"list", "--day", "22.12.2026"}, true, "is no date"},
        {{"list", "--verdict", "maybe"}, true, "is no verdict"},
        {{"export"}, true, "one of --csv and --json"},
        {{"list", "--db", "/nonexistent/records.sqlite"}, false, "no such records database"},
        {{"list", "--db", damaged.fileName()}, false, "not a records database"},
        {{"list", "--server", "host=/tmp dbname=x password=secret"}, false, "holds no password"},
    };
    for (const auto& c : cases) {
        const Answer answer = Tool(c.args, c.withDb);
        EXPECT_EQ(answer.status, 2) << c.args.join(' ').toStdString();
        EXPECT_EQ(answer.err.count('\n'), 1) << answer.err.toStdString();
        EXPECT_TRUE(answer.err.startsWith("velmar-records: ")) << answer.err.toStdString();
        EXPECT_TRUE(answer.err.contains(c.says)) << answer.err.toStdString();
        EXPECT_TRUE(answer.out.isEmpty()) << answer.out.toStdString();
    }
}
