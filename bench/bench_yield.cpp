// What the line's questions cost over a year of a busy line: yield, a day's list and one
// unit's runs over a bench database of 100,000 generated runs (made once, in a temporary
// folder). Prints figures; nothing here passes or fails on time.
#include "GeneratedRuns.h"
#include "records/RecordConnection.h"
#include "records/RecordQueries.h"
#include "records/RecordStore.h"
#include "records/UnitLookup.h"
#include "records/UnitYield.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {
constexpr int WantedRuns = 100000;

struct Database {
    QTemporaryDir dir;
    TRecordConnection db;
    QString path;
    QString someSerial;
    QString someDay;
    int runs = 0;
};

// Closed before the application object goes, as Qt SQL needs.
std::unique_ptr<Database> records;

Database& Records() {
    if (records) return *records;
    records = std::make_unique<Database>();
    QString error;
    records->path = records->dir.filePath(QStringLiteral("records.sqlite"));
    if (!records->db.OpenBenchFile(records->path, &error)) {
        std::fprintf(stderr, "bench_yield: %s\n", qPrintable(error));
        std::exit(1);
    }
    // Made faster than the station writes: this file is thrown away.
    QSqlQuery(records->db.Db()).exec(QStringLiteral("PRAGMA synchronous = OFF"));
    QSqlQuery(records->db.Db()).exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
    TRunGenerator generator;
    QElapsedTimer made;
    made.start();
    for (QDate day(2026, 1, 5); records->runs < WantedRuns; day = day.addDays(1)) {
        for (const TRun& run : generator.Day(day, 400)) {
            if (records->runs == WantedRuns) break;
            if (StoreRun(records->db.Db(), run, false, &error) != StoreOutcome::Stored) {
                std::fprintf(stderr, "bench_yield: %s\n", qPrintable(error));
                std::exit(1);
            }
            ++records->runs;
            records->someSerial = run.serialNumber;
            records->someDay = run.started.date().toString(Qt::ISODate);
        }
    }
    std::printf("bench_yield: %d runs stored in %.1f s\n", records->runs, made.elapsed() / 1000.0);
    return *records;
}

void BM_YieldOfEveryRun(benchmark::State& state) {
    Database& records = Records();
    QString error;
    size_t rows = 0;
    for (auto _ : state) {
        const auto yield = YieldOf(records.db.Db(), TRunFilter{}, &error);
        if (!yield) state.SkipWithError(qPrintable(error));
        rows = yield ? yield->size() : 0;
    }
    state.counters["runs"] = records.runs;
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_YieldOfEveryRun)->Unit(benchmark::kMillisecond);

void BM_YieldOfOneDay(benchmark::State& state) {
    Database& records = Records();
    TRunFilter filter;
    filter.fromDay = filter.toDay = records.someDay;
    QString error;
    for (auto _ : state)
        if (!YieldOf(records.db.Db(), filter, &error)) state.SkipWithError(qPrintable(error));
}
BENCHMARK(BM_YieldOfOneDay)->Unit(benchmark::kMillisecond);

void BM_ListOfOneUnit(benchmark::State& state) {
    Database& records = Records();
    TRunFilter filter;
    filter.serialNumber = records.someSerial;
    QString error;
    for (auto _ : state)
        if (!ListRuns(records.db.Db(), filter, &error)) state.SkipWithError(qPrintable(error));
}
BENCHMARK(BM_ListOfOneUnit)->Unit(benchmark::kMicrosecond);
// The yields velmar-records and the line's view give: a day, and the week up to it.
void BM_UnitYield(benchmark::State& state) {
    Database& records = Records();
    TRunFilter filter;
    filter.toDay = records.someDay;
    filter.fromDay =
        QDate::fromString(records.someDay, Qt::ISODate).addDays(1 - state.range(0)).toString(Qt::ISODate);
    QString error;
    for (auto _ : state)
        if (!UnitYieldOf(records.db.Db(), filter, &error)) state.SkipWithError(qPrintable(error));
}
BENCHMARK(BM_UnitYield)->Arg(1)->Arg(7)->ArgName("days")->Unit(benchmark::kMillisecond);

void BM_RetestsOfAWeek(benchmark::State& state) {
    Database& records = Records();
    TRunFilter filter;
    filter.toDay = records.someDay;
    filter.fromDay = QDate::fromString(records.someDay, Qt::ISODate).addDays(-6).toString(Qt::ISODate);
    QString error;
    for (auto _ : state)
        if (!RetestsOf(records.db.Db(), filter, &error)) state.SkipWithError(qPrintable(error));
}
BENCHMARK(BM_RetestsOfAWeek)->Unit(benchmark::kMillisecond);

// A scan at a bench alone: the unit's history and the policy's answer from the bench's file, on a
// connection of its own as the records' thread opens it.
void BM_UnitLookupOnTheBench(benchmark::State& state) {
    Database& records = Records();
    TUnitLookupAsk ask;
    ask.serialNumber = records.someSerial;
    ask.station = QStringLiteral("bench-1:COM1");
    ask.benchPath = records.path;
    ask.now = QDateTime::currentDateTime();
    for (auto _ : state) {
        const TUnitLookup found = LookUpUnit(ask);
        if (!found.answered) state.SkipWithError(qPrintable(found.error));
    }
}
BENCHMARK(BM_UnitLookupOnTheBench)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    records.reset();
    return 0;
}
