// What the line server's running sums cost a run's store: the same runs stored one transaction
// each (as a bench's sender stores them) into a server database that keeps no sums (records
// version 5) and into one that does (the trigger at each commit), taking turns run by run in one
// process, on a PostgreSQL server of its own (fsync off, as in the tests: the commit's disk
// write, the same on both, is left out). Both databases hold the same earlier runs first. Prints
// the figures side by side; nothing passes or fails on time.
//   bench_server_store [RUNS-BEFORE [RUNS-TIMED]]
#include "GeneratedRuns.h"
#include "PostgresServer.h"
#include "records/RecordSchema.h"
#include "records/RecordStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
[[noreturn]] void Fail(const char* what, const QString& why) {
    std::fprintf(stderr, "bench_server_store: %s: %s\n", what, qPrintable(why));
    std::exit(1);
}

QSqlDatabase Open(const PostgresServer& server, const QString& name, int version) {
    QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("admin-") + name);
    admin.setHostName(server.SocketDir());
    admin.setDatabaseName(QStringLiteral("postgres"));
    admin.setUserName(QStringLiteral("postgres"));
    if (!admin.open()) Fail("connect", admin.lastError().text());
    QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE %1").arg(name));
    admin.close();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(server.SocketDir());
    db.setDatabaseName(name);
    db.setUserName(QStringLiteral("postgres"));
    QString error;
    if (!db.open()) Fail("connect", db.lastError().text());
    if (!PrepareRecordSchema(db, version, &error)) Fail("schema", error);
    return db;
}

void Store(QSqlDatabase& db, const TRun& run) {
    QString error;
    if (StoreRun(db, run, false, &error) != StoreOutcome::Stored) Fail("store", error);
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int before = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int timed = argc > 2 ? std::atoi(argv[2]) : 1000;
    PostgresServer server;
    if (!server.Start()) Fail("server", QString::fromStdString(server.Error()));
    QSqlDatabase without = Open(server, QStringLiteral("without_sums"), LineSummarySchemaVersion - 1);
    QSqlDatabase with = Open(server, QStringLiteral("with_sums"), LineSummarySchemaVersion);

    TRunGenerator generator(11);
    std::vector<TRun> runs;
    for (QDate day(2026, 1, 5); static_cast<int>(runs.size()) < before + timed; day = day.addDays(1))
        for (TRun& run : generator.Day(day, 300))
            runs.push_back(std::move(run));
    runs.resize(static_cast<size_t>(before + timed));
    for (int i = 0; i < before; ++i) {
        Store(without, runs[static_cast<size_t>(i)]);
        Store(with, runs[static_cast<size_t>(i)]);
    }
    QSqlQuery(without).exec(QStringLiteral("ANALYZE"));
    QSqlQuery(with).exec(QStringLiteral("ANALYZE"));

    std::vector<double> withoutMs;
    std::vector<double> withMs;
    for (int i = before; i < before + timed; ++i) {
        const TRun& run = runs[static_cast<size_t>(i)];
        // Turn about which goes first, so that neither has the warmer caches.
        for (int side = 0; side < 2; ++side) {
            const bool sums = (side == 0) == (i % 2 == 0);
            QElapsedTimer timer;
            timer.start();
            Store(sums ? with : without, run);
            (sums ? withMs : withoutMs).push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    std::printf(
        "A run stored on the line's server, one transaction each (%d runs stored before, %d timed):\n",
        before, timed);
    std::printf("  %-10s %12s %12s %8s\n", "", "no sums", "sums", "ratio");
    for (const auto& [label, p] :
         {std::pair{"median ms", 0.5}, std::pair{"p90 ms", 0.9}, std::pair{"p99 ms", 0.99}}) {
        const double a = Percentile(withoutMs, p);
        const double b = Percentile(withMs, p);
        std::printf("  %-10s %12.3f %12.3f %8.2f\n", label, a, b, b / a);
    }
    without.close();
    with.close();
    return 0;
}
