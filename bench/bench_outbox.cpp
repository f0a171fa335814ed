// What a save costs the station's thread while the line's server cannot be reached, with no run
// waiting in the outbox and with 10,000 waiting (the bench's file holds 10,000 runs in both, so
// that only the outbox differs): the station's records as the station has them,
// a run saved and the status line read after it (as Save Test Record shows it), the sender's
// replies handled between saves. Prints both side by side at the end; nothing here passes or
// fails on time.
#include "GeneratedRuns.h"
#include "records/RecordConnection.h"
#include "records/RecordStore.h"
#include "records/RecordsSettings.h"
#include "records/StationRecords.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {
constexpr int Saves = 100;
constexpr int StoredRuns = 10000;

std::map<int, std::vector<double>> savesMs; // by runs waiting

// A bench file of StoredRuns runs whose outbox holds `waiting` of them, and settings naming it
// and a server whose socket folder holds no server (every try fails at once, as with the
// server's machine down).
std::unique_ptr<QTemporaryDir> MakeBench(int waiting, TRunGenerator& generator) {
    auto dir = std::make_unique<QTemporaryDir>();
    const QString path = dir->filePath(QStringLiteral("bench.sqlite"));
    {
        TRecordConnection bench;
        QString error;
        if (!bench.OpenBenchFile(path, &error)) {
            std::fprintf(stderr, "bench_outbox: %s\n", qPrintable(error));
            std::exit(1);
        }
        // Made faster than the station writes; the saves measured write as the station does.
        QSqlQuery(bench.Db()).exec(QStringLiteral("PRAGMA synchronous = OFF"));
        int stored = 0;
        for (QDate day(2026, 1, 5); stored < StoredRuns; day = day.addDays(1))
            for (const TRun& run : generator.Day(day, 400)) {
                if (stored == StoredRuns) break;
                if (StoreRun(bench.Db(), run, stored++ < waiting, &error) != StoreOutcome::Stored) {
                    std::fprintf(stderr, "bench_outbox: %s\n", qPrintable(error));
                    std::exit(1);
                }
            }
    }
    TRecordsSettings settings;
    settings.database = path;
    settings.server =
        QStringLiteral("host=%1 dbname=velmar user=bench").arg(dir->filePath(QStringLiteral("no-server")));
    QDir().mkpath(dir->filePath(QStringLiteral("no-server")));
    QDir::setCurrent(dir->path());
    SaveRecordsSettings(settings);
    return dir;
}

void BM_SaveWithRunsWaiting(benchmark::State& state) {
    const int waiting = static_cast<int>(state.range(0));
    TRunGenerator generator(7);
    const std::unique_ptr<QTemporaryDir> dir = MakeBench(waiting, generator);
    ResetStationRecords();
    StationRecords().Reload();
    StationRecords().Pending(); // opened, as at the station's first save of the day
    QCoreApplication::processEvents();
    std::vector<double>& samples = savesMs[waiting];
    int n = 0;
    QString status;
    for (auto _ : state) {
        ++n;
        const TRun run = generator.One(ModelLarch, QStringLiteral("LB-%1").arg(n),
                                       QDateTime(QDate(2026, 12, 21), QTime(8, 0)).addSecs(n), 10);
        QElapsedTimer timer;
        timer.start();
        QString error;
        if (!StationRecords().Store(run, &error)) state.SkipWithError(qPrintable(error));
        status = StationRecords().Status();
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        samples.push_back(ms);
        // The sender's reply, off the clock, as the station's event loop would take it.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    state.counters["waiting"] = StationRecords().Pending();
    ResetStationRecords();
}
BENCHMARK(BM_SaveWithRunsWaiting)
    ->Arg(0)
    ->Arg(StoredRuns)
    ->Iterations(Saves)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString previous = QDir::currentPath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDir::setCurrent(previous);
    if (savesMs.size() == 2) {
        const std::vector<double>& none = savesMs.begin()->second;
        const std::vector<double>& many = savesMs.rbegin()->second;
        std::printf(
            "\nA save and its status line, the line's server down (%d saves each, %d runs in the file):\n",
            Saves, StoredRuns);
        std::printf("  %-12s %12s %15s   (runs waiting before the first save)\n", "", "0 waiting",
                    "10,000 waiting");
        const auto mean = [](const std::vector<double>& v) {
            double sum = 0;
            for (const double x : v)
                sum += x;
            return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
        };
        std::printf("  %-12s %12.2f %15.2f\n", "first ms", none.front(), many.front());
        std::printf("  %-12s %12.2f %15.2f\n", "mean ms", mean(none), mean(many));
        for (const auto& [label, p] :
             {std::pair{"median ms", 0.5}, std::pair{"p90 ms", 0.9}, std::pair{"max ms", 1.0}})
            std::printf("  %-12s %12.2f %15.2f\n", label, Percentile(none, p), Percentile(many, p));
        std::printf("  median 10,000 / 0: %.2fx\n", Percentile(many, 0.5) / Percentile(none, 0.5));
    }
    return 0;
}
