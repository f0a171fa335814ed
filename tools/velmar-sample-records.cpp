// velmar-sample-records: a line's records made up for demonstrations, benchmarks and the guides:
// days of runs on three benches with the retests of the units that failed, a repair after a
// unit's second failure (its next run is the retest of the repair), a reference unit tested at
// every bench at the start of each shift, and link counters with the frames received. Into a
// bench's file (--db) and, with --server, into the line's server as its owner.
//   velmar-sample-records --db FILE [--server ADDRESS] [--from yyyy-mm-dd] [--days N] [--units N]
#include "GeneratedRuns.h"
#include "records/RecordConnection.h"
#include "records/RecordStore.h"
#include "records/UnitRecords.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>

#include <cstdio>
#include <map>

namespace {
constexpr int ExitError = 2;

struct TSample {
    std::vector<TRun> runs;
    std::vector<TRepair> repairs;
    QStringList referenceUnits;
};

// A repair after a unit's second failure of a day, 10 minutes after that run ended; the unit's
// next run of the day (30 minutes after the failure) retests it.
void AddRepairs(std::vector<TRun>& day, std::vector<TRepair>& repairs) {
    std::map<QString, int> fails;
    std::map<QString, QString> openRepair;
    for (TRun& run : day) {
        if (const auto open = openRepair.find(run.serialNumber); open != openRepair.end()) {
            run.context.repairId = open->second;
            run.context.unitStatus = QStringLiteral("repaired");
            openRepair.erase(open);
        }
        if (VerdictOf(run) != Verdict::Fail || ++fails[run.serialNumber] != 2) continue;
        TRepair repair;
        repair.id = run.id + QStringLiteral("-repair");
        repair.serialNumber = run.serialNumber;
        repair.failedRunId = run.id;
        const int step = static_cast<int>(run.steps.size());
        repair.code = step % 3 == 0   ? QStringLiteral("R12")
                      : step % 3 == 1 ? QStringLiteral("R07")
                                      : QStringLiteral("R31");
        repair.parts = repair.code == QLatin1String("R12") ? QStringLiteral("keypad") : QString();
        repair.technician = QStringLiteral("tom");
        repair.station = QStringLiteral("rework-1:repair");
        repair.at = run.ended.addSecs(600);
        repairs.push_back(repair);
        openRepair[run.serialNumber] = repair.id;
    }
}

TSample Make(const QDate& from, int days, int units) {
    TSample sample;
    TRunGenerator generator;
    std::mt19937 frames(7);
    for (int d = 0; d < days; ++d) {
        const QDate day = from.addDays(d);
        std::vector<TRun> runs = generator.Day(day, units);
        AddRepairs(runs, sample.repairs);
        // The reference unit of each bench, at the start of the early and the late shift.
        for (int bench = 0; bench < 3; ++bench) {
            const QString serial = QStringLiteral("REF-%1").arg(bench + 1);
            if (d == 0) sample.referenceUnits << serial;
            for (const int hour : {6, 14}) {
                TRun run = generator.One(ModelLarch, serial,
                                         QDateTime(day, QTime(hour, 1 + bench), QTimeZone(3600)), 0);
                run.station = TRunGenerator::Stations[bench];
                run.context.referenceUnit = true;
                run.context.unitStatus = QStringLiteral("reference");
                runs.push_back(run);
            }
        }
        for (TRun& run : runs) {
            run.counters.push_back(
                {QStringLiteral("frames_received"), 2000 + static_cast<int64_t>(frames() % 3000)});
            sample.runs.push_back(std::move(run));
        }
    }
    return sample;
}

bool Store(QSqlDatabase& db, const TSample& sample, QString* error) {
    for (const TRun& run : sample.runs)
        if (StoreRun(db, run, false, error) == StoreOutcome::Failed) return false;
    for (const TRepair& repair : sample.repairs)
        if (StoreRepair(db, repair, false, error) == StoreOutcome::Failed) return false;
    for (const QString& serial : sample.referenceUnits)
        if (!AddReferenceUnit(db, serial, QStringLiteral("sample"), error)) return false;
    return true;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmar-sample-records"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMAR_VERSION));
    QCommandLineParser args;
    args.setApplicationDescription(
        QStringLiteral("A line's records made up: runs, retests, repairs, reference units."));
    args.addHelpOption();
    args.addVersionOption();
    args.addOptions(
        {{QStringLiteral("db"), QStringLiteral("The bench file to write (made when missing)."),
          QStringLiteral("file")},
         {QStringLiteral("server"), QStringLiteral("Also the line's server, as the owner of its tables."),
          QStringLiteral("address")},
         {QStringLiteral("from"), QStringLiteral("The first day (default: a week before today)."),
          QStringLiteral("yyyy-mm-dd")},
         {QStringLiteral("days"), QStringLiteral("How many days (default 7)."), QStringLiteral("n"),
          QStringLiteral("7")},
         {QStringLiteral("units"), QStringLiteral("Units a day (default 120)."), QStringLiteral("n"),
          QStringLiteral("120")}});
    args.process(app);
    const auto fail = [](const QString& message) {
        std::fprintf(stderr, "velmar-sample-records: %s\n", message.toUtf8().constData());
        return ExitError;
    };
    const QDate from = args.isSet(QStringLiteral("from"))
                           ? QDate::fromString(args.value(QStringLiteral("from")), Qt::ISODate)
                           : QDate::currentDate().addDays(-6);
    bool daysOk = false;
    bool unitsOk = false;
    const int days = args.value(QStringLiteral("days")).toInt(&daysOk);
    const int units = args.value(QStringLiteral("units")).toInt(&unitsOk);
    if (!from.isValid()) return fail(QStringLiteral("--from is no date (yyyy-mm-dd)"));
    if (!daysOk || !unitsOk || days < 1 || days > 3660 || units < 1 || units > 100000)
        return fail(QStringLiteral("--days is 1 to 3660 and --units 1 to 100000"));
    if (!args.isSet(QStringLiteral("db")) && !args.isSet(QStringLiteral("server")))
        return fail(QStringLiteral("give --db FILE, --server ADDRESS or both"));

    const TSample sample = Make(from, days, units);
    QString error;
    if (args.isSet(QStringLiteral("db"))) {
        TRecordConnection bench;
        if (!bench.OpenBenchFile(args.value(QStringLiteral("db")), &error) ||
            !Store(bench.Db(), sample, &error))
            return fail(error);
    }
    if (args.isSet(QStringLiteral("server"))) {
        TServerAddress address;
        TRecordConnection server;
        TServerSession session;
        session.use = ServerUse::Owner;
        if (!ParseServerAddress(args.value(QStringLiteral("server")), &address, &error) ||
            !server.OpenServer(address, &error, session) || !Store(server.Db(), sample, &error))
            return fail(error);
    }
    std::printf("%zu runs (%zu of reference units), %zu repairs, %lld reference units, %s to %s\n",
                sample.runs.size(), static_cast<size_t>(days * 6), sample.repairs.size(),
                static_cast<long long>(sample.referenceUnits.size()), qPrintable(from.toString(Qt::ISODate)),
                qPrintable(from.addDays(days - 1).toString(Qt::ISODate)));
    return 0;
}
