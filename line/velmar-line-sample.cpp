// velmar-line-sample: a few days of generated runs up to today and three benches' state, stored
// in a records database for the line's view to show (the demonstration, line/run-line.sh):
//
//   velmar-line-sample --server ADDRESS | --db FILE [--days N] [--units N]
//
// The runs of the last two days count their frames, as stations do now; the older ones do not.
// One bench is in the middle of a run, one has saved its last, one has not been heard from for
// ten minutes.
#include "GeneratedRuns.h"
#include "records/RecordConnection.h"
#include "records/RecordStore.h"
#include "records/StationStatus.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace {
int Fail(const QString& message) {
    std::fprintf(stderr, "velmar-line-sample: %s\n", qPrintable(message));
    return 2;
}

bool Open(const QCommandLineParser& args, TRecordConnection& db, QString* error) {
    if (args.isSet(QStringLiteral("db"))) return db.OpenBenchFile(args.value(QStringLiteral("db")), error);
    TServerAddress address;
    TServerSession session;
    session.use = ServerUse::Owner;
    return ParseServerAddress(args.value(QStringLiteral("server")), &address, error) &&
           db.OpenServer(address, error, session);
}

void CountFrames(TRun& run, TRunGenerator& generator) {
    const int64_t frames = 900 + generator.Pick(400);
    run.counters.push_back({QStringLiteral("frames_received"), frames});
    run.counters.push_back({QStringLiteral("transfers_lost"), generator.Pick(8) == 0 ? 1 : 0});
}

TStationStatus Bench(const QString& station, const TRun& run, int passed, bool saved) {
    TStationStatus status;
    status.station = station;
    status.stationVersion = QStringLiteral(VELMAR_VERSION);
    status.model = run.model;
    status.serialNumber = run.serialNumber;
    status.runId = run.id;
    status.stepsTotal = static_cast<int>(run.steps.size());
    status.stepsPassed = std::min(passed, status.stepsTotal);
    status.linkState = QStringLiteral("up");
    status.verdict = saved ? QStringLiteral("PASS") : QStringLiteral("INCOMPLETE");
    status.saved = saved;
    return status;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser args;
    args.addOptions({{QStringLiteral("server"), QStringLiteral("The line's server (libpq words)."),
                      QStringLiteral("ADDRESS")},
                     {QStringLiteral("db"), QStringLiteral("A bench's SQLite file."), QStringLiteral("FILE")},
                     {QStringLiteral("days"), QStringLiteral("Days of runs, up to today (5)."),
                      QStringLiteral("N"), QStringLiteral("5")},
                     {QStringLiteral("units"), QStringLiteral("Units a day (40)."), QStringLiteral("N"),
                      QStringLiteral("40")}});
    args.addHelpOption();
    args.process(app);
    if (args.isSet(QStringLiteral("server")) == args.isSet(QStringLiteral("db")))
        return Fail(QStringLiteral("give --server ADDRESS or --db FILE"));
    const int days = args.value(QStringLiteral("days")).toInt();
    const int units = args.value(QStringLiteral("units")).toInt();
    if (days < 1 || days > 60 || units < 1 || units > 1000)
        return Fail(QStringLiteral("--days 1..60, --units 1..1000"));

    TRecordConnection db;
    QString error;
    if (!Open(args, db, &error)) return Fail(error);
    TRunGenerator generator;
    const QDate today = QDate::currentDate();
    int stored = 0;
    std::vector<TRun> last;
    for (int back = days - 1; back >= 0; --back) {
        std::vector<TRun> runs = generator.Day(today.addDays(-back), units);
        for (TRun& run : runs) {
            if (back < 2) CountFrames(run, generator);
            if (StoreRun(db.Db(), run, false, &error) == StoreOutcome::Failed) return Fail(error);
            ++stored;
        }
        last = std::move(runs);
    }
    const TRun& a = last[last.size() - 1];
    const TRun& b = last[last.size() - 2];
    const TRun& c = last[last.size() - 3];
    for (const TStationStatus& status :
         {Bench(TRunGenerator::Stations[0], a, 9, false), Bench(TRunGenerator::Stations[1], b, 99, true),
          Bench(TRunGenerator::Stations[2], c, 4, false)})
        if (!StoreStationStatus(db.Db(), status, &error)) return Fail(error);
    // The third bench went quiet ten minutes ago.
    QSqlQuery quiet(db.Db());
    quiet.prepare(
        QStringLiteral("UPDATE station_status SET updated_utc = ?, link_state = 'down' WHERE station = ?"));
    quiet.addBindValue(QDateTime::currentDateTimeUtc().addSecs(-600).toString(Qt::ISODateWithMs));
    quiet.addBindValue(TRunGenerator::Stations[2]);
    if (!quiet.exec()) return Fail(quiet.lastError().text());
    std::printf("velmar-line-sample: %d runs of %d days stored, 3 benches\n", stored, days);
    return 0;
}
