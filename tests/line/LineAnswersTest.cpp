// velmar-line's JSON answers against the records library and velmar-records over the same runs:
// a few days of generated runs, a reference unit and a repaired and scrapped unit, in a bench's
// file and on a PostgreSQL server of the test's own that the view reads through the SELECT-only
// role of its guide. One server for the binary, so one test.
#include "CsvRows.h"
#include "LineProcess.h"
#include "LineServerFixture.h"
#include "RecordsToolRun.h"
#include "records/RecordQueries.h"
#include "records/RunRecord.h"
#include "records/UnitHistory.h"
#include "records/UnitRecords.h"
#include "records/UnitYield.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {
// The last test looks for this name as a literal in the answers, so the two have to change
// together.
const QString Database = QStringLiteral("line_answers");

// Day(0) is today and Day(2) the day before yesterday, by the local clock. The ISO form sorts as
// text in calendar order, which the failed steps test relies on when it compares days as strings.
QString Day(int back) {
    return QDate::currentDate().addDays(-back).toString(Qt::ISODate);
}

// One store seen three ways: through the library, through a running line process and through the
// command line tool. The pointers are borrowed from the fixture's statics, and name marks the
// store in failure messages.
struct Source {
    const char* name;
    TRecordConnection* db; // the library's own reading of the same records
    TLineProcess* line;
    QStringList toolArgs; // --db FILE or --server ADDRESS for velmar-records
};

// The stores and processes are built once and shared by the tests, which only read from them. A
// test that wrote records would change what the later ones expect.
class LineAnswers : public ::testing::Test {
  protected:
    // An ASSERT in here leaves just this function, so the pointers of the steps after it stay
    // null; SetUp looks at that before each test.
    static void SetUpTestSuite() {
        // Returns without a failure, since SetUp decides per test whether this means a skip or an
        // error. The pointers are then null and the tear-down has nothing to delete.
        if (!PostgresServer::Available() || !LineServerUp) return;
        // Kept in memory as well as stored, so that tests can count their expectations from the
        // runs themselves, without asking a store.
        runs = new std::vector<TRun>(GeneratedLine(5, 30));
        dir = new QTemporaryDir();
        owner = new TRecordConnection();
        bench = new TRecordConnection();
        MakeLineDatabase(Database, *owner);
        QString error;
        ASSERT_TRUE(bench->OpenBenchFile(BenchPath(), &error)) << error.toStdString();
        // A unit that failed, was repaired and then scrapped; another that is a reference unit.
        for (const TRun& run : *runs)
            if (failedSerial.isEmpty() && VerdictOf(run) == Verdict::Fail) {
                // failedSerial is empty until the first failed run is met, so serial and run id
                // stay those of that one run although later runs may fail too.
                failedSerial = run.serialNumber;
                failedRunId = run.id;
            }
        // Needs at least four generated runs; at throws when there are fewer.
        referenceSerial = runs->at(3).serialNumber;
        // Both stores get the same runs, reference unit, repair and scrap. This is why the tests
        // can hold one set of expectations against either of them.
        for (TRecordConnection* db : {owner, bench}) {
            StoreAll(db->Db(), *runs);
            ASSERT_TRUE(AddReferenceUnit(db->Db(), referenceSerial, QStringLiteral("qa"), &error))
                << error.toStdString();
            // The repair names the failed run by its id, which the unit test reads back as
            // failed_run_id. It is the only repair stored, and that test counts on exactly one.
            TRepair repair{QStringLiteral("repair-1"),
                           failedSerial,
                           failedRunId,
                           QStringLiteral("R12"),
                           QStringLiteral("U3"),
                           QStringLiteral("tomas"),
                           QStringLiteral("cold joint"),
                           QStringLiteral("repair-1:COM1"),
                           QDateTime::currentDateTime()};
            ASSERT_EQ(StoreRepair(db->Db(), repair, false, &error), StoreOutcome::Stored)
                << error.toStdString();
            // Stamped a minute ahead, so the scrap is clearly later than the repair and the two
            // never share the same moment.
            TScrap scrap{QStringLiteral("scrap-1"),       failedSerial,
                         QStringLiteral("tomas"),         QStringLiteral("housing cracked"),
                         QStringLiteral("repair-1:COM1"), QDateTime::currentDateTime().addSecs(60)};
            ASSERT_EQ(StoreScrap(db->Db(), scrap, false, &error), StoreOutcome::Stored)
                << error.toStdString();
        }
        // The library reads the server through the same address and role as the line process, so
        // both are held to what that role may see. OpenServer returns the error text, and an empty
        // one means success.
        viewer = new TRecordConnection();
        ASSERT_EQ(OpenServer(*viewer, ViewAddress(), ServerUse::Reading), QString());
        // The processes are started when both stores are filled, so even their first answer has
        // the records to show.
        onFile = new TLineProcess();
        ASSERT_TRUE(onFile->Start({QStringLiteral("--db"), BenchPath()})) << onFile->Error().toStdString();
        onServer = new TLineProcess();
        ASSERT_TRUE(onServer->Start({QStringLiteral("--server"), ViewAddress()}))
            << onServer->Error().toStdString();
    }
    // Runs in the reverse order of use: the line processes go before the connections, and the
    // folder goes after both users of the bench file in it. Deleting a null pointer does nothing,
    // so a set-up that stopped halfway needs no special case.
    static void TearDownTestSuite() {
        delete onServer;
        delete onFile;
        delete viewer;
        delete bench;
        delete owner;
        delete dir;
        delete runs;
    }
    // A machine without the PostgreSQL programs skips the tests, but one that has them and could
    // not bring the server up fails them.
    void SetUp() override {
        if (!PostgresServer::Available())
            GTEST_SKIP() << "no PostgreSQL server programs in " << PostgresServer::BinDir;
        ASSERT_TRUE(LineServerUp) << LineServer->Error();
        // Catches a set-up that gave up before both process objects were made, which the tests
        // would otherwise dereference.
        ASSERT_TRUE(onServer && onFile);
    }

    // Needs dir, so it may be called from the point in the set-up where the folder exists.
    static QString BenchPath() { return dir->filePath(QStringLiteral("bench.sqlite")); }
    static QString ViewAddress() { return LineAddress(Database, QString::fromLatin1(ViewRole)); }
    // For the bench file the library reads through the connection that also wrote it; for the
    // server it uses viewer, not owner.
    static std::vector<Source> Sources() {
        return {{"file", bench, onFile, {QStringLiteral("--db"), BenchPath()}},
                {"server", viewer, onServer, {QStringLiteral("--server"), ViewAddress()}}};
    }

    // Static because gtest makes a new fixture object for each test, while these have to last for
    // the whole suite.
    static std::vector<TRun>* runs;
    static QTemporaryDir* dir;
    static TRecordConnection* owner;
    static TRecordConnection* bench;
    static TRecordConnection* viewer;
    static TLineProcess* onFile;
    static TLineProcess* onServer;
    static QString failedSerial;
    static QString failedRunId;
    static QString referenceSerial;
};
std::vector<TRun>* LineAnswers::runs = nullptr;
QTemporaryDir* LineAnswers::dir = nullptr;
TRecordConnection* LineAnswers::owner = nullptr;
TRecordConnection* LineAnswers::bench = nullptr;
TRecordConnection* LineAnswers::viewer = nullptr;
TLineProcess* LineAnswers::onFile = nullptr;
TLineProcess* LineAnswers::onServer = nullptr;
QString LineAnswers::failedSerial;
QString LineAnswers::failedRunId;
QString LineAnswers::referenceSerial;

// A null yield means there was nothing to divide by and becomes an empty cell, while a real zero
// becomes "0.0%"; 66.666 gives "66.7%". A key that is absent is not null and would also read as
// "0.0%".
QString Percent(const QJsonValue& value) {
    return value.isNull() ? QString() : QString::number(value.toDouble(), 'f', 1) + QLatin1Char('%');
}

// Uses EXPECT throughout, so one wrong count does not hide the others; where says which store,
// question and row it was.
void ExpectCounts(const QJsonObject& json, const TYieldCounts& c, const std::string& where) {
    EXPECT_EQ(json.value("runs").toInt(), c.runs) << where;
    EXPECT_EQ(json.value("passed").toInt(), c.passed) << where;
    EXPECT_EQ(json.value("failed").toInt(), c.failed) << where;
    EXPECT_EQ(json.value("incomplete").toInt(), c.incomplete) << where;
    EXPECT_EQ(json.value("units").toInt(), c.units) << where;
    EXPECT_EQ(json.value("first_pass").toInt(), c.firstPass) << where;
    EXPECT_EQ(json.value("second_pass").toInt(), c.secondPass) << where;
    EXPECT_EQ(json.value("final_pass").toInt(), c.finalPass) << where;
    EXPECT_EQ(json.value("undecided_units").toInt(), c.undecidedUnits) << where;
    const std::optional<double> report = ReportYield(c);
    EXPECT_EQ(json.value("report_yield").isNull(), !report) << where;
    if (report) {
        EXPECT_DOUBLE_EQ(json.value("report_yield").toDouble(), *report) << where;
    }
}

// Two steps A and B with counts 3 and 1 become "A (3), B (1)"; an empty array gives an empty cell.
QString MostFailedText(const QJsonArray& steps) {
    QStringList words;
    for (const QJsonValue& step : steps)
        words << QStringLiteral("%1 (%2)")
                     .arg(step.toObject().value("step").toString())
                     .arg(step.toObject().value("count").toInt());
    return words.join(QStringLiteral(", "));
}

// Builds the fourteen leading cells of a line in the order of the tool's columns. Model, day and
// station are parameters because the total line has TOTAL and two blanks there. A new column in
// the tool means a change here and in the mid(0, 14) of the yield test.
QStringList CsvCellsOf(const QJsonObject& row, const QString& model, const QString& day,
                       const QString& station) {
    return {model,
            day,
            station,
            QString::number(row.value("runs").toInt()),
            QString::number(row.value("passed").toInt()),
            QString::number(row.value("failed").toInt()),
            QString::number(row.value("incomplete").toInt()),
            Percent(row.value("report_yield")),
            QString::number(row.value("units").toInt()),
            Percent(row.value("first_pass_yield")),
            Percent(row.value("second_pass_yield")),
            Percent(row.value("final_yield")),
            QString::number(row.value("undecided_units").toInt()),
            MostFailedText(row.value("most_failed").toArray())};
}

// The same question in three forms, for the page's address, the tool and the library. All three
// must ask for the same period and filter, or the comparison fails for no reason in the code under
// test.
struct Question {
    QString query; // of the address, as a page asks it
    QStringList toolFilters;
    TRunFilter filter;
};

std::vector<Question> Questions() {
    // Takes days back from today, the older one first. Both ends belong to the period, so
    // period(2, 2) is one whole day.
    const auto period = [](int from, int to) {
        TRunFilter filter;
        filter.fromDay = Day(from);
        filter.toDay = Day(to);
        return filter;
    };
    std::vector<Question> questions;
    // An address without a query must mean the last seven days, today included: from Day(6) to
    // Day(0).
    questions.push_back({QString(), {"--from", Day(6), "--to", Day(0)}, period(6, 0)});
    questions.push_back({"from=" + Day(2) + "&to=" + Day(2), {"--day", Day(2)}, period(2, 2)});
    // The address writes the model in lower case while tool and filter write "Cedar", so this also
    // checks that the address finds a model whatever its case here.
    questions.push_back({"from=" + Day(3) + "&to=" + Day(1) + "&model=cedar",
                         {"--from", Day(3), "--to", Day(1), "--model", "Cedar"},
                         period(3, 1)});
    questions.back().filter.model = QStringLiteral("Cedar");
    // The colon of the station is sent as %3A, so the answer is right only if the query is decoded
    // before it is used as a filter.
    questions.push_back({"from=" + Day(4) + "&to=" + Day(0) + "&station=bench-2%3ACOM1",
                         {"--from", Day(4), "--to", Day(0), "--station", "bench-2:COM1"},
                         period(4, 0)});
    questions.back().filter.station = QStringLiteral("bench-2:COM1");
    return questions;
}

// Compares in two steps: the JSON with the library's own result, then the tool's CSV with cells
// made from that JSON. Together they show that all three agree for each store and question.
TEST_F(LineAnswers, YieldIsTheLibrarysAndTheRecordsTools) {
    for (const Source& source : Sources())
        for (const Question& question : Questions()) {
            const std::string where = std::string(source.name) + " ?" + question.query.toStdString();
            const THttpAnswer answer = source.line->Get(
                "/api/yield" + (question.query.isEmpty() ? QByteArray() : "?" + question.query.toUtf8()));
            ASSERT_EQ(answer.status, 200) << where << answer.body.constData();
            const QJsonObject json = answer.Json();
            QString error;
            const std::optional<TUnitYield> yield = UnitYieldOf(source.db->Db(), question.filter, &error);
            ASSERT_TRUE(yield) << error.toStdString();
            // Without this, three empty answers would agree with each other and the test would
            // prove nothing.
            ASSERT_FALSE(yield->rows.empty()) << where;
            const QJsonArray rows = json.value("rows").toArray();
            // An ASSERT, because the loop below uses the same index in both lists.
            ASSERT_EQ(rows.size(), static_cast<qsizetype>(yield->rows.size())) << where;
            for (size_t i = 0; i < yield->rows.size(); ++i) {
                const QJsonObject row = rows[static_cast<qsizetype>(i)].toObject();
                EXPECT_EQ(row.value("model").toString(), yield->rows[i].model) << where;
                EXPECT_EQ(row.value("day").toString(), yield->rows[i].day) << where;
                EXPECT_EQ(row.value("station").toString(), yield->rows[i].station) << where;
                ExpectCounts(row, yield->rows[i].counts, where + " row " + std::to_string(i));
            }
            ExpectCounts(json.value("total").toObject(), yield->total, where + " total");
            EXPECT_EQ(json.value("reference_runs").toInt(), yield->referenceRuns) << where;

            const Answer tool =
                RunRecordsTool(QStringList{"yield", "--csv"} + question.toolFilters + source.toolArgs);
            ASSERT_EQ(tool.status, 0) << tool.err.toStdString();
            const std::vector<QStringList> csv = CsvRows(tool.out);
            ASSERT_EQ(csv.size(), yield->rows.size() + 2) << where; // the header and the total
            for (qsizetype i = 0; i < rows.size(); ++i) {
                const QJsonObject row = rows[i].toObject();
                EXPECT_EQ(csv[static_cast<size_t>(i) + 1].mid(0, 14),
                          CsvCellsOf(row, row.value("model").toString(), row.value("day").toString(),
                                     row.value("station").toString()))
                    << where << " row " << i;
            }
            // The total line is compared whole, with the number of reference runs as its fifteenth
            // cell.
            QStringList total =
                CsvCellsOf(json.value("total").toObject(), QStringLiteral("TOTAL"), QString(), QString());
            total << QString::number(json.value("reference_runs").toInt());
            EXPECT_EQ(csv.back(), total) << where;
        }
}

TEST_F(LineAnswers, TodayPerModelIsTheLibrarys) {
    for (const Source& source : Sources()) {
        const QJsonObject now = source.line->Get("/api/now").Json();
        const QJsonObject today = now.value("yield_today").toObject();
        TRunFilter filter;
        // One day, used first without a model for the whole line and then again in the loop, where
        // each round replaces the model and keeps the day.
        filter.fromDay = filter.toDay = Day(0);
        QString error;
        const std::optional<TUnitYield> line = UnitYieldOf(source.db->Db(), filter, &error);
        ASSERT_TRUE(line) << error.toStdString();
        ExpectCounts(today.value("total").toObject(), line->total, source.name);
        EXPECT_EQ(today.value("reference_runs").toInt(), line->referenceRuns) << source.name;
        const QJsonArray models = today.value("models").toArray();
        // Fixes the number of models expected today, so a model dropped from the answer is
        // noticed; the loop alone checks just those that are there.
        EXPECT_EQ(models.size(), 4) << source.name;
        for (const QJsonValue& model : models) {
            filter.model = model.toObject().value("model").toString();
            const std::optional<TUnitYield> own = UnitYieldOf(source.db->Db(), filter, &error);
            ASSERT_TRUE(own) << error.toStdString();
            ExpectCounts(model.toObject(), own->total,
                         std::string(source.name) + " " + filter.model.toStdString());
        }
    }
}

// Every failed step of the period's runs, the reference unit's left out, counted from the runs
// themselves; the first three are the yield's most failed steps.
TEST_F(LineAnswers, FailedStepsAreEveryFailureOfThePeriod) {
    const QString from = Day(3);
    const QString to = Day(0);
    // Failures by model, then by step. A model gets its entry with its first failure, so the size
    // check below also demands that models without failures are left out of the answer.
    std::map<QString, std::map<QString, int>> expected;
    for (const TRun& run : *runs) {
        const QString day = run.started.date().toString(Qt::ISODate);
        // The days are compared as ISO text, and both ends of the period count.
        if (day < from || day > to || run.serialNumber == referenceSerial) continue;
        for (const TRunStep& step : run.steps)
            if (step.result == StepResult::Failed) ++expected[run.model][step.name];
    }
    for (const Source& source : Sources()) {
        const QJsonObject json =
            source.line->Get(("/api/failures?from=" + from + "&to=" + to).toUtf8()).Json();
        const QJsonArray models = json.value("models").toArray();
        ASSERT_EQ(models.size(), static_cast<qsizetype>(expected.size())) << source.name;
        for (const QJsonValue& value : models) {
            const QJsonObject model = value.toObject();
            const QString name = model.value("model").toString();
            const QJsonArray steps = model.value("steps").toArray();
            std::map<QString, int> counted;
            // Higher than any count to be expected, so the first step passes; from then on no
            // count may exceed the one before it.
            int last = 1 << 30;
            for (const QJsonValue& step : steps) {
                const int count = step.toObject().value("count").toInt();
                counted[step.toObject().value("step").toString()] = count;
                EXPECT_LE(count, last) << source.name << " " << name.toStdString();
                last = count;
            }
            EXPECT_EQ(counted, expected[name]) << source.name << " " << name.toStdString();
            // The shares add up along the list, so the last step has to reach the full 100
            // percent.
            EXPECT_DOUBLE_EQ(steps.last().toObject().value("cumulative_share").toDouble(), 100.0);

            TRunFilter filter;
            filter.fromDay = from;
            filter.toDay = to;
            filter.model = name;
            QString error;
            const std::optional<TUnitYield> yield = UnitYieldOf(source.db->Db(), filter, &error);
            ASSERT_TRUE(yield) << error.toStdString();
            EXPECT_EQ(model.value("failed_runs").toInt(), yield->total.failed);
            // Compared as arrays, so order matters: steps with equal counts must come in the same
            // order in both answers. min covers a model with fewer failed steps than the limit.
            QJsonArray firstThree;
            for (qsizetype i = 0; i < std::min<qsizetype>(MostFailedSteps, steps.size()); ++i)
                firstThree.append(QJsonObject{{"step", steps[i].toObject().value("step")},
                                              {"count", steps[i].toObject().value("count")}});
            QJsonArray mostFailed;
            for (const TStepFailures& step : yield->total.mostFailed)
                mostFailed.append(QJsonObject{{"step", step.step}, {"count", step.count}});
            EXPECT_EQ(firstThree, mostFailed) << source.name << " " << name.toStdString();
        }
    }
}

TEST_F(LineAnswers, UnitAndRunAreTheLibrarys) {
    for (const Source& source : Sources()) {
        QString error;
        const std::optional<TUnitHistory> history = LoadUnitHistory(source.db->Db(), failedSerial, &error);
        ASSERT_TRUE(history) << error.toStdString();
        QStringList problems;
        // The status depends on the retest policy as well as on the history, so the policy is read
        // from the same store.
        const std::optional<TRetestPolicy> policy = LoadLinePolicy(source.db->Db(), &problems, &error);
        ASSERT_TRUE(policy);
        // The serial becomes a part of the path, so characters with a meaning in an address have
        // to be encoded first.
        const QJsonObject unit =
            source.line->Get("/api/unit/" + QUrl::toPercentEncoding(failedSerial)).Json();
        EXPECT_EQ(unit.value("status").toString(), UnitStatusText(UnitStatusOf(*history, *policy)))
            << source.name;
        // Also held against the plain word, because the line above would pass if library and
        // answer were wrong in the same way.
        EXPECT_EQ(unit.value("status").toString(), QStringLiteral("scrapped")) << source.name;
        const QJsonArray unitRuns = unit.value("runs").toArray();
        ASSERT_EQ(unitRuns.size(), static_cast<qsizetype>(history->runs.size())) << source.name;
        // The runs must come in the library's order too, since they are compared by position.
        for (size_t i = 0; i < history->runs.size(); ++i) {
            const QJsonObject run = unitRuns[static_cast<qsizetype>(i)].toObject();
            EXPECT_EQ(run.value("run_id").toString(), history->runs[i].runId);
            EXPECT_EQ(run.value("verdict").toString(), history->runs[i].verdict);
            EXPECT_EQ(run.value("failed_steps").toVariant().toStringList(), history->runs[i].failedSteps);
        }
        // An ASSERT, as the next check reads element 0.
        ASSERT_EQ(unit.value("repairs").toArray().size(), 1);
        EXPECT_EQ(unit.value("repairs").toArray()[0].toObject().value("failed_run_id").toString(),
                  failedRunId);
        EXPECT_EQ(unit.value("scrap").toObject().value("reason").toString(),
                  QStringLiteral("housing cracked"));
        EXPECT_TRUE(source.line->Get("/api/unit/" + QUrl::toPercentEncoding(referenceSerial))
                        .Json()
                        .value("reference_unit")
                        .toBool());

        const std::optional<TRun> run = LoadRun(source.db->Db(), failedRunId, &error);
        ASSERT_TRUE(run) << error.toStdString();
        // The whole object is compared, so a field missing from the answer or added to it fails as
        // well.
        EXPECT_EQ(source.line->Get("/api/run/" + QUrl::toPercentEncoding(failedRunId)).Json(),
                  RunJsonObject(*run))
            << source.name;
    }
}

// The counters added up per station and day from the runs themselves; per thousand frames only
// where the runs counted their frames.
TEST_F(LineAnswers, HealthAddsUpTheJigsCounters) {
    // counts takes in every run, countsWithFrames just those that reported their frames. With 4
    // lost transfers in 2000 frames, and 1 more in a run without a frame count, the total is 5 but
    // the rate is 1000 * 4 / 2000 = 2.
    struct Sum {
        int runs = 0;
        int withFrames = 0;
        qint64 frames = 0;
        std::map<QString, qint64> counts;
        std::map<QString, qint64> countsWithFrames;
    };
    std::map<std::pair<QString, QString>, Sum> expected;
    for (const TRun& run : *runs) {
        // The period is not checked here, so the generated runs must all lie within the five days
        // asked for below. The reference unit's runs count too, unlike in the yield.
        Sum& sum = expected[{run.station, run.started.date().toString(Qt::ISODate)}];
        ++sum.runs;
        // -1 stands for a run without this counter, which is not the same as a run that counted
        // zero frames.
        qint64 frames = -1;
        // The frame count is looked up in a pass of its own, because the second pass needs it for
        // each counter, wherever it stands in the run's list.
        for (const TRunCounter& counter : run.counters)
            if (counter.name == QLatin1String("frames_received")) frames = counter.value;
        if (frames >= 0) {
            ++sum.withFrames;
            sum.frames += frames;
        }
        for (const TRunCounter& counter : run.counters) {
            sum.counts[counter.name] += counter.value;
            if (frames >= 0) sum.countsWithFrames[counter.name] += counter.value;
        }
    }
    for (const Source& source : Sources()) {
        const QJsonObject json =
            source.line->Get(("/api/health?from=" + Day(4) + "&to=" + Day(0)).toUtf8()).Json();
        // Names and order are both fixed, as the lists are compared element by element.
        EXPECT_EQ(json.value("counters").toVariant().toStringList(),
                  (QStringList{"full_link_resets", "transfers_lost", "dropped_bad_frame_check"}));
        const QJsonArray rows = json.value("rows").toArray();
        ASSERT_EQ(rows.size(), static_cast<qsizetype>(expected.size())) << source.name;
        for (const QJsonValue& value : rows) {
            const QJsonObject row = value.toObject();
            const Sum& sum = expected[{row.value("station").toString(), row.value("day").toString()}];
            const std::string where = std::string(source.name) + " " +
                                      row.value("station").toString().toStdString() + " " +
                                      row.value("day").toString().toStdString();
            EXPECT_EQ(row.value("runs").toInt(), sum.runs) << where;
            EXPECT_EQ(row.value("runs_with_frames").toInt(), sum.withFrames) << where;
            EXPECT_EQ(row.value("frames_received").toInteger(), sum.frames) << where;
            for (const QString name : {"full_link_resets", "transfers_lost", "dropped_bad_frame_check"}) {
                // A counter that no run of that station and day reported is expected as 0.
                EXPECT_EQ(row.value("counts").toObject().value(name).toInteger(),
                          sum.counts.count(name) ? sum.counts.at(name) : 0)
                    << where << " " << name.toStdString();
                const QJsonValue rate = row.value("per_thousand_frames").toObject().value(name);
                // With no frames there is nothing to divide by, and the answer must say null and
                // not 0, which would read as a perfect rate.
                if (sum.frames == 0)
                    EXPECT_TRUE(rate.isNull()) << where;
                else
                    EXPECT_DOUBLE_EQ(
                        rate.toDouble(),
                        1000.0 * (sum.countsWithFrames.count(name) ? sum.countsWithFrames.at(name) : 0) /
                            sum.frames)
                        << where << " " << name.toStdString();
            }
        }
    }
}

// The pages may show the server's host name, never its address (its user, its database, the
// files of its certificates).
TEST_F(LineAnswers, NoAnswerTellsTheServersAddress) {
    // Asks the process on the server, as the one on the bench file has no server address to tell.
    const QJsonObject live = onServer->Get("/api/now").Json().value("live").toObject();
    EXPECT_EQ(live.value("kind").toString(), QStringLiteral("server"));
    EXPECT_EQ(live.value("records").toString(), QStringLiteral("the server on this machine"));
    // Covers the four answers that need no serial or run id, and the start page.
    for (const QByteArray path : {"/api/now", "/api/yield", "/api/failures", "/api/health", "/"}) {
        const QByteArray body = onServer->Get(path).body;
        // The first two are keys of a PostgreSQL connection string, the others the role and the
        // database it names. Whole bodies are searched, so it does not matter in which field one
        // would turn up.
        for (const char* secret : {"user=", "dbname", ViewRole, "line_answers"})
            EXPECT_FALSE(body.contains(secret)) << path.constData() << " tells " << secret;
        // The server is reached through a socket folder of the test's own, and its path belongs to
        // the address as well.
        EXPECT_FALSE(body.contains(LineServer->SocketDir().toUtf8())) << path.constData();
    }
}
} // namespace
