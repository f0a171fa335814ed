// The line server's running sums answer as the runs do: a story of units tested over a week
// (retests days apart, at other benches, from benches in other time zones, runs that reach the
// server out of order, reference units by context and by the line's list, a list changed after
// the runs) stored in a bench's file and on the server, and every question asked of both over
// every period of the week: the yields, the failed steps and the jigs' counters. The sums are
// made by the trigger as runs arrive (some through the benches' role, which may not write them),
// and by the migration over runs stored before the server kept them.
#include "GeneratedRuns.h"
#include "LineServerFixture.h"
#include "YieldFiguresText.h"
#include "line/FailedStepCounts.h"
#include "line/JigCounters.h"
#include "records/LineSummary.h"
#include "records/RecordSchema.h"
#include "records/UnitRecords.h"
#include "records/UnitYield.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {
const QString Stations[] = {QStringLiteral("bench-1:COM1"), QStringLiteral("bench-2:COM1"),
                            QStringLiteral("bench-3:COM2")};
const QString FailingSteps[] = {QStringLiteral("Key 1"), QStringLiteral("Key 5"), QStringLiteral("Key 7"),
                                QStringLiteral("LCD")};
constexpr int FirstDay = 18; // of December 2026
constexpr int Days = 6;

struct TStory {
    std::vector<TRun> runs; // in the order they reach the server
    QStringList listedBefore;
    QStringList listedAfter; // put on the line's list after the runs are stored
};

TStory MakeStory() {
    TRunGenerator generator(4711);
    std::mt19937 random(4711);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const int32_t models[] = {ModelLarch, ModelCedar, ModelAspen};
    const QTimeZone zones[] = {QTimeZone(3600), QTimeZone(-5 * 3600), QTimeZone(9 * 3600)};
    TStory story;
    for (int unit = 0; unit < 70; ++unit) {
        // A few serial numbers are on two models' units.
        const QString serial =
            QStringLiteral("U-%1").arg(unit < 6 ? unit : unit % 64, 3, 10, QLatin1Char('0'));
        const int32_t model = models[unit < 6 ? unit % 2 : pick(3)];
        QDateTime at(QDate(2026, 12, FirstDay + pick(Days)), QTime(5 + pick(18), pick(60)), zones[pick(3)]);
        const int runs = 1 + pick(4);
        for (int n = 0; n < runs; ++n) {
            TRun run = generator.One(model, serial, at, 0);
            run.id = QStringLiteral("R%1-%2").arg(unit).arg(n);
            run.station = Stations[pick(3)];
            const int verdict = pick(20);
            const QString failing = FailingSteps[pick(4)];
            for (TRunStep& step : run.steps) {
                step.result = StepResult::Passed;
                if ((verdict < 7 && step.name == failing) ||
                    (verdict < 2 && step.name == QLatin1String("Key 2")))
                    step.result = StepResult::Failed;
            }
            if (verdict >= 18) run.steps.back().result = StepResult::Untested;
            if (pick(3) == 0) run.counters.push_back({QStringLiteral("frames_received"), 1000 + pick(900)});
            run.counters.push_back({QStringLiteral("transfers_lost"), pick(3)});
            run.context.referenceUnit = pick(15) == 0;
            story.runs.push_back(run);
            // The next run: at the same moment now and then, mostly the same day, or days later.
            const int gap = pick(6);
            at = at.addSecs(gap == 0 ? 0 : gap < 4 ? 1800 * gap : 86400 * (gap - 3));
        }
    }
    std::shuffle(story.runs.begin(), story.runs.end(), random);
    story.listedBefore = {QStringLiteral("U-010"), QStringLiteral("U-002")};
    story.listedAfter = {QStringLiteral("U-020"), QStringLiteral("U-031")};
    return story;
}

// Every period of the week and a day on each side, open at either end or both, for every model
// and station, for one model and for one station.
std::vector<TRunFilter> Questions() {
    std::vector<TRunFilter> filters;
    const auto day = [](int d) { return QDate(2026, 12, d).toString(Qt::ISODate); };
    for (const auto& [model, station] :
         {std::pair{QString(), QString()}, std::pair{QStringLiteral("Cedar"), QString()},
          std::pair{QString(), Stations[1]}}) {
        for (int from = FirstDay - 1; from <= FirstDay + Days; ++from)
            for (int to = from; to <= FirstDay + Days; ++to) {
                TRunFilter filter;
                filter.model = model;
                filter.station = station;
                filter.fromDay = day(from);
                filter.toDay = day(to);
                filters.push_back(filter);
            }
        for (int d = FirstDay; d < FirstDay + Days; d += 2) {
            TRunFilter until;
            until.model = model;
            until.station = station;
            until.toDay = day(d);
            TRunFilter since = until;
            std::swap(since.fromDay, since.toDay);
            filters.push_back(until);
            filters.push_back(since);
        }
        TRunFilter all;
        all.model = model;
        all.station = station;
        filters.push_back(all);
    }
    return filters;
}

std::string Asked(const TRunFilter& filter) {
    return QStringLiteral("from '%1' to '%2' model '%3' station '%4'")
        .arg(filter.fromDay, filter.toDay, filter.model, filter.station)
        .toStdString();
}

QString CountsText(const TYieldCounts& c) {
    QString text = YieldFiguresText(c) + QStringLiteral(" |");
    for (const TStepFailures& step : c.mostFailed)
        text += QStringLiteral(" %1 %2").arg(step.step).arg(step.count);
    return text;
}

// Each answer as lines of text, so that a difference shows where it is.
std::string YieldText(QSqlDatabase& db, const TRunFilter& filter) {
    QString error;
    const std::optional<TUnitYield> yield = UnitYieldOf(db, filter, &error);
    if (!yield) return "error: " + error.toStdString();
    QString text;
    for (const TUnitYieldRow& row : yield->rows)
        text += QStringLiteral("%1 %2 %3: %4\n").arg(row.model, row.day, row.station, CountsText(row.counts));
    text += QStringLiteral("total: %1\nreference runs %2\n")
                .arg(CountsText(yield->total))
                .arg(yield->referenceRuns);
    return text.toStdString();
}

std::string FailedStepsText(QSqlDatabase& db, const TRunFilter& filter) {
    QString error;
    const auto counts = FailedStepCountsPerModel(db, filter, &error);
    if (!counts) return "error: " + error.toStdString();
    QString text;
    for (const TModelStepFailures& model : *counts) {
        text += model.model + QLatin1Char(':');
        for (const TStepFailures& step : model.steps)
            text += QStringLiteral(" %1 %2").arg(step.step).arg(step.count);
        text += QLatin1Char('\n');
    }
    return text.toStdString();
}

std::string CountersText(QSqlDatabase& db, const TRunFilter& filter) {
    QString error;
    const std::optional<TJigCounters> counters = JigCountersOf(db, filter, &error);
    if (!counters) return "error: " + error.toStdString();
    QString text = QStringList(counters->names.begin(), counters->names.end()).join(' ') + QLatin1Char('\n');
    for (const TJigDay& day : counters->days) {
        text += QStringLiteral("%1 %2: runs %3 with frames %4 frames %5 |")
                    .arg(day.station, day.day)
                    .arg(day.runs)
                    .arg(day.runsWithFrames)
                    .arg(day.framesReceived);
        for (const auto& [name, count] : day.counts)
            text += QStringLiteral(" %1 %2/%3").arg(name).arg(count).arg(day.countsWithFrames.at(name));
        text += QLatin1Char('\n');
    }
    return text.toStdString();
}

void List(QSqlDatabase& db, const QStringList& serials) {
    QString error;
    for (const QString& serial : serials)
        ASSERT_TRUE(AddReferenceUnit(db, serial, QStringLiteral("qa"), &error)) << error.toStdString();
}

void Store(QSqlDatabase& db, const std::vector<TRun>& runs) {
    QString error;
    for (const TRun& run : runs)
        ASSERT_EQ(StoreRun(db, run, false, &error), StoreOutcome::Stored) << error.toStdString();
}

class LineSums : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!PostgresServer::Available())
            GTEST_SKIP() << "no PostgreSQL server programs in " << PostgresServer::BinDir;
        ASSERT_TRUE(LineServerUp) << LineServer->Error();
        QString error;
        ASSERT_TRUE(bench.OpenBenchFile(dir.filePath(QStringLiteral("bench.sqlite")), &error))
            << error.toStdString();
        List(bench.Db(), story.listedBefore);
        Store(bench.Db(), story.runs);
        List(bench.Db(), story.listedAfter);
    }

    // Every question asked of the server and of the bench's file.
    void ExpectTheFilesAnswers(QSqlDatabase& server) {
        ASSERT_TRUE(KeepsLineSummary(server));
        for (const TRunFilter& filter : Questions()) {
            SCOPED_TRACE(Asked(filter));
            EXPECT_EQ(YieldText(server, filter), YieldText(bench.Db(), filter));
            EXPECT_EQ(FailedStepsText(server, filter), FailedStepsText(bench.Db(), filter));
            EXPECT_EQ(CountersText(server, filter), CountersText(bench.Db(), filter));
        }
    }

    const TStory story = MakeStory();
    QTemporaryDir dir;
    TRecordConnection bench;
};
} // namespace

// The sums kept run by run, half of them stored through a bench's role that may not read them.
TEST_F(LineSums, KeptAsRunsArriveTheyAnswerAsTheRuns) {
    TRecordConnection owner;
    MakeLineDatabase(QStringLiteral("sums_kept"), owner);
    AsSuperuser(
        QStringLiteral("sums_kept"),
        {QStringLiteral("CREATE ROLE sums_bench LOGIN"),
         QStringLiteral("GRANT SELECT ON velmar_schema, reference_units, line_policy TO sums_bench"),
         QStringLiteral("GRANT SELECT, INSERT ON runs, steps, run_counters, run_context TO sums_bench")});
    TRecordConnection station;
    ASSERT_EQ(OpenServer(station, LineAddress(QStringLiteral("sums_kept"), QStringLiteral("sums_bench")),
                         ServerUse::Bench),
              QString());
    const size_t half = story.runs.size() / 2;
    List(owner.Db(), story.listedBefore);
    Store(station.Db(), {story.runs.begin(), story.runs.begin() + half});
    Store(owner.Db(), {story.runs.begin() + half, story.runs.end()});
    List(owner.Db(), story.listedAfter);
    ExpectTheFilesAnswers(owner.Db());
    // A role that may read the runs but not the sums reads the runs, with the same figures.
    ASSERT_TRUE(LineSummaryDenied(station.Db()));
    TRunFilter week;
    week.fromDay = QStringLiteral("2026-12-19");
    week.toDay = QStringLiteral("2026-12-22");
    EXPECT_EQ(YieldText(station.Db(), week), YieldText(bench.Db(), week));
}

// A line whose server held its runs before it kept the sums: the migration makes them.
TEST_F(LineSums, MadeByTheMigrationTheyAnswerAsTheRuns) {
    AsSuperuser(QStringLiteral("postgres"), {QStringLiteral("CREATE DATABASE sums_made")});
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("sums_made"));
    {
        db.setHostName(LineServer->SocketDir());
        db.setDatabaseName(QStringLiteral("sums_made"));
        db.setUserName(QStringLiteral("postgres"));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QString error;
        ASSERT_TRUE(PrepareRecordSchema(db, LineSummarySchemaVersion - 1, &error)) << error.toStdString();
        List(db, story.listedBefore);
        Store(db, story.runs);
        List(db, story.listedAfter);
        ASSERT_FALSE(KeepsLineSummary(db));
        ASSERT_TRUE(PrepareRecordSchema(db, LineSummarySchemaVersion, &error)) << error.toStdString();
        ExpectTheFilesAnswers(db);
        db.close();
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("sums_made"));
}
