// velmar-records: what the line's records say, from a bench's SQLite file or the line's server.
//   list [filters]            the runs, oldest first
//   show RUN                  one run with its steps and counters
//   export --csv|--json       every run the filters select (to --output FILE or stdout)
//   yield [filters]           runs, first-pass yield and the most failed steps per model, day, station
//   outbox                    the bench's runs the line's server has not confirmed, and its refusals
//   init-server               as the owner of the server's tables: makes them or brings them forward,
//                             and lets the benches' role (--bench-role) insert and read runs
// Errors are one line on stderr, with exit status 2.
#include "records/RecordConnection.h"
#include "records/RecordQueries.h"
#include "records/RecordSchema.h"
#include "records/RecordStore.h"
#include "records/RecordsSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>
#include <iterator>

namespace {
constexpr int ExitError = 2;

struct Failure {
    QString message;
};

[[noreturn]] void Fail(const QString& message) {
    throw Failure{message};
}

QString Padded(const QString& text, int width) {
    return text.leftJustified(width);
}

// A stored field as it may go to a terminal: a line break, an escape sequence or a character that
// turns the text around is written as its escape (\n, \x1b, \u202e), so that one run stays one
// line and the terminal shows what is stored rather than doing it.
QString Printable(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool bidi = (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069) || u == 0x200e ||
                          u == 0x200f || u == 0x061c;
        if (u == '\n')
            out += QStringLiteral("\\n");
        else if (u == '\r')
            out += QStringLiteral("\\r");
        else if (u == '\t')
            out += QStringLiteral("\\t");
        else if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            out += QStringLiteral("\\x%1").arg(static_cast<int>(u), 2, 16, QLatin1Char('0'));
        else if (bidi || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u%1").arg(static_cast<int>(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

void Print(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

TRunFilter FilterOf(const QCommandLineParser& args) {
    TRunFilter filter;
    filter.serialNumber = args.value(QStringLiteral("serial"));
    filter.model = args.value(QStringLiteral("model"));
    filter.verdict = args.value(QStringLiteral("verdict")).toUpper();
    filter.station = args.value(QStringLiteral("station"));
    filter.fromDay = args.value(QStringLiteral("from"));
    filter.toDay = args.value(QStringLiteral("to"));
    if (args.isSet(QStringLiteral("day"))) filter.fromDay = filter.toDay = args.value(QStringLiteral("day"));
    for (const QString& day : {filter.fromDay, filter.toDay})
        if (!day.isEmpty() && !QDate::fromString(day, Qt::ISODate).isValid())
            Fail(QStringLiteral("\"%1\" is no date (yyyy-mm-dd)").arg(day));
    if (!filter.verdict.isEmpty() && filter.verdict != QLatin1String("PASS") &&
        filter.verdict != QLatin1String("FAIL") && filter.verdict != QLatin1String("INCOMPLETE"))
        Fail(QStringLiteral("\"%1\" is no verdict (PASS, FAIL or INCOMPLETE)").arg(filter.verdict));
    return filter;
}

void Open(const QCommandLineParser& args, TRecordConnection& db, ServerUse use = ServerUse::Reading) {
    QString error;
    if (args.isSet(QStringLiteral("server"))) {
        TServerAddress address;
        TServerSession session;
        session.use = use;
        if (!ParseServerAddress(args.value(QStringLiteral("server")), &address, &error) ||
            !db.OpenServer(address, &error, session))
            Fail(error);
        return;
    }
    QString path = args.value(QStringLiteral("db"));
    if (path.isEmpty()) path = LoadRecordsSettings().database;
    if (!QFile::exists(path)) Fail(QStringLiteral("%1: no such records database").arg(path));
    // Read-only where it cannot be written (a read-only medium, another user's file).
    if (!db.OpenBenchFile(path, &error, BenchFileUse::Reading)) Fail(error);
}

// One line of list: the columns padded to their widths, two blanks apart; the last as it is.
QString ListRow(const QStringList& cells) {
    static const int widths[] = {36, 29, 14, 5, 10, 14};
    QString row;
    for (int i = 0; i < cells.size(); ++i)
        row += i < static_cast<int>(std::size(widths))
                   ? Padded(Printable(cells[i]), widths[i]) + QStringLiteral("  ")
                   : Printable(cells[i]);
    return row + QLatin1Char('\n');
}

void List(TRecordConnection& db, const TRunFilter& filter) {
    QString error;
    const auto runs = ListRuns(db.Db(), filter, &error);
    if (!runs) Fail(error);
    QString out = ListRow({QStringLiteral("RUN"), QStringLiteral("STARTED"), QStringLiteral("SERIAL"),
                           QStringLiteral("MODEL"), QStringLiteral("VERDICT"), QStringLiteral("STATION"),
                           QStringLiteral("OPERATOR")});
    for (const TRunSummary& run : *runs)
        out += ListRow({run.runId, run.started, run.serialNumber, run.model, run.verdict, run.station,
                        run.operatorName});
    out += QString::fromLatin1(runs->size() == 1 ? "%1 run\n" : "%1 runs\n").arg(runs->size());
    Print(out);
}

void Show(TRecordConnection& db, const QString& id) {
    QString error;
    const std::optional<TRun> run = LoadRun(db.Db(), id, &error);
    if (!run) Fail(error);
    QString out;
    const auto line = [&](const char* label, const QString& value) {
        out += Padded(QString::fromLatin1(label), 10) + Printable(value) + QLatin1Char('\n');
    };
    line("Run", run->id);
    line("Serial", run->serialNumber);
    line("Model", (run->model + QLatin1Char(' ') + run->unitVersion).trimmed());
    line("Verdict", QString::fromLatin1(VerdictName(VerdictOf(*run))));
    line("Operator", run->operatorName);
    line("Station", run->station + QStringLiteral(" (station ") + run->stationVersion + QLatin1Char(')'));
    line("Started", RunTimeText(run->started));
    line("Ended", RunTimeText(run->ended));
    out += QStringLiteral("Steps\n");
    for (const TRunStep& step : run->steps) {
        QString row = Padded(QString::fromLatin1(StepResultName(step.result)), 9) +
                      Padded(Printable(step.name), 22) + Padded(RunTimeText(step.at), 31) +
                      Printable(step.detail);
        while (row.endsWith(QLatin1Char(' ')))
            row.chop(1);
        out += QStringLiteral("  ") + row + QLatin1Char('\n');
    }
    out += QStringLiteral("Counters\n");
    for (const TRunCounter& counter : run->counters)
        out += QStringLiteral("  ") + Padded(Printable(counter.name), 32) + QString::number(counter.value) +
               QLatin1Char('\n');
    Print(out);
}

void Export(TRecordConnection& db, const TRunFilter& filter, const QCommandLineParser& args) {
    const bool csv = args.isSet(QStringLiteral("csv"));
    if (csv == args.isSet(QStringLiteral("json")))
        Fail(QStringLiteral("export needs one of --csv and --json"));
    const ExportFormat format = csv ? ExportFormat::Csv : ExportFormat::Json;
    QString error;
    const auto progress = [](int done, int total) {
        std::fprintf(stderr, "velmar-records: exported %d of %d runs\n", done, total);
    };
    const QString output = args.value(QStringLiteral("output"));
    if (output.isEmpty()) {
        // What went out before a failure cannot be taken back: the status and stderr say it.
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly)) Fail(out.errorString());
        const bool whole = ExportRuns(db.Db(), filter, format, out, &error, progress);
        if (!whole || !out.flush())
            Fail(QStringLiteral("the export on standard output is incomplete: %1")
                     .arg(whole ? out.errorString() : error));
        return;
    }
    // Written beside the file and put in its place only when whole: a failed export leaves the
    // file as it was (the unfinished one is removed as the exception unwinds).
    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly)) Fail(QStringLiteral("%1: %2").arg(output, out.errorString()));
    if (!ExportRuns(db.Db(), filter, format, out, &error, progress))
        Fail(QStringLiteral("the export stopped, %1 is not written: %2").arg(output, error));
    if (!out.commit()) Fail(QStringLiteral("%1: %2").arg(output, out.errorString()));
}

void Yield(TRecordConnection& db, const TRunFilter& filter) {
    QString error;
    const auto rows = YieldOf(db.Db(), filter, &error);
    if (!rows) Fail(error);
    QString out = Padded(QStringLiteral("MODEL"), 6) + Padded(QStringLiteral("DAY"), 12) +
                  Padded(QStringLiteral("STATION"), 15) +
                  QStringLiteral("  RUNS  PASSED  FIRST-PASS YIELD    "
                                 "MOST FAILED STEPS\n");
    for (const TYieldRow& row : *rows) {
        const QString yield = row.firstRuns == 0
                                  ? QStringLiteral("-")
                                  : QStringLiteral("%1% (%2/%3)")
                                        .arg(100.0 * row.firstRunsPassed / row.firstRuns, 0, 'f', 1)
                                        .arg(row.firstRunsPassed)
                                        .arg(row.firstRuns);
        QStringList failed;
        for (const TStepFailures& step : row.mostFailed)
            failed << QStringLiteral("%1 (%2)").arg(Printable(step.step)).arg(step.count);
        out += Padded(Printable(row.model), 6) + Padded(Printable(row.day), 12) +
               Padded(Printable(row.station), 15) + QStringLiteral("%1").arg(row.runs, 6) +
               QStringLiteral("%1").arg(row.passed, 8) + QStringLiteral("  ") +
               (failed.isEmpty() ? yield : Padded(yield, 19) + failed.join(QStringLiteral(", "))) +
               QLatin1Char('\n');
    }
    Print(out);
}
// The bench's outbox: every run the line's server has not confirmed, with the server's refusals.
void Outbox(TRecordConnection& db) {
    QString error;
    const auto runs = OutboxRuns(db.Db(), &error);
    if (!runs) Fail(error);
    const auto row = [](const QStringList& cells) {
        static const int widths[] = {36, 24, 14, 5};
        QString line;
        for (int i = 0; i < cells.size(); ++i)
            line += i < static_cast<int>(std::size(widths))
                        ? Padded(Printable(cells[i]), widths[i]) + QStringLiteral("  ")
                        : Printable(cells[i]);
        return line + QLatin1Char('\n');
    };
    QString out = row({QStringLiteral("RUN"), QStringLiteral("QUEUED"), QStringLiteral("SERIAL"),
                       QStringLiteral("TRIES"), QStringLiteral("STATE")});
    int held = 0;
    for (const TOutboxRun& run : *runs) {
        held += run.Held() ? 1 : 0;
        const QString state = run.Held() ? QStringLiteral("held back: ") + run.refused
                              : run.refused.isEmpty()
                                  ? QStringLiteral("waiting")
                                  : QStringLiteral("not taken, tried again: ") + run.refused;
        out += row({run.runId, run.queued, run.serialNumber, QString::number(run.tries), state});
    }
    out +=
        QStringLiteral("%1 run(s) in the outbox, %2 of them held back (not taken by the line's server in %3 "
                       "tries)\n")
            .arg(runs->size())
            .arg(held)
            .arg(MaxServerTries);
    Print(out);
}

// As the owner of the server's tables (made or brought forward when opened): the benches' role
// may insert and read the runs, and read the schema's version; nothing more.
void InitServer(TRecordConnection& db, const QString& benchRole) {
    const QString role = QLatin1Char('"') +
                         QString(benchRole).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                         QLatin1Char('"');
    QSqlQuery grant(db.Db());
    for (const char* sql :
         {"GRANT SELECT ON velmar_schema TO %1", "GRANT SELECT, INSERT ON runs, steps, run_counters TO %1"})
        if (!grant.exec(QString::fromLatin1(sql).arg(role)))
            Fail(QStringLiteral(
                     "the tables are at records version %1, but %2 could not be given its rights (make "
                     "the role first, docs/records.md): %3")
                     .arg(RecordSchemaVersion)
                     .arg(benchRole, grant.lastError().text().simplified()));
    Print(QStringLiteral("The line's server is at records version %1; %2 may insert and read runs, steps and "
                         "run_counters.\n")
              .arg(RecordSchemaVersion)
              .arg(benchRole));
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmar-records"));
    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral(
        "What the test records say.\n\nCommands:\n  list               the runs the filters select\n"
        "  show RUN           one run with its steps and counters\n"
        "  export --csv|--json  the selected runs with their steps\n"
        "  yield              runs, first-pass yield and most failed steps per model, day and station\n"
        "  outbox             the bench's runs the line's server has not confirmed, and why\n"
        "  init-server        as the owner of the server's tables: make them or bring them forward,\n"
        "                     and let the benches' role insert and read runs"));
    args.addHelpOption();
    args.addOptions({
        {QStringLiteral("db"),
         QStringLiteral("The bench's records database (default: the one the records "
                        "settings in this folder name)."),
         QStringLiteral("file")},
        {QStringLiteral("server"),
         QStringLiteral("The line's server instead, e.g. \"host=/run/postgresql "
                        "dbname=velmar user=line\"."),
         QStringLiteral("address")},
        {QStringLiteral("serial"), QStringLiteral("Only this serial number."), QStringLiteral("serial")},
        {QStringLiteral("model"), QStringLiteral("Only this model (Aspen, Birch, Cedar, Larch)."),
         QStringLiteral("model")},
        {QStringLiteral("verdict"), QStringLiteral("Only this verdict (PASS, FAIL, INCOMPLETE)."),
         QStringLiteral("verdict")},
        {QStringLiteral("station"), QStringLiteral("Only this station (host:port)."),
         QStringLiteral("station")},
        {QStringLiteral("day"), QStringLiteral("Only runs started on this day."),
         QStringLiteral("yyyy-mm-dd")},
        {QStringLiteral("from"), QStringLiteral("Only runs started on or after this day."),
         QStringLiteral("yyyy-mm-dd")},
        {QStringLiteral("to"), QStringLiteral("Only runs started on or before this day."),
         QStringLiteral("yyyy-mm-dd")},
        {QStringLiteral("csv"), QStringLiteral("export: CSV, one line per step.")},
        {QStringLiteral("json"), QStringLiteral("export: JSON, one object per run.")},
        {{QStringLiteral("o"), QStringLiteral("output")},
         QStringLiteral("export: write to this file."),
         QStringLiteral("file")},
        {QStringLiteral("bench-role"),
         QStringLiteral("init-server: the role every bench's role is a member of (default velmar_bench)."),
         QStringLiteral("role"), QStringLiteral("velmar_bench")},
    });
    args.addPositionalArgument(QStringLiteral("command"),
                               QStringLiteral("list, show, export, yield, outbox or init-server"));
    try {
        if (!args.parse(QCoreApplication::arguments())) Fail(args.errorText());
        if (args.isSet(QStringLiteral("help"))) args.showHelp(0);
        const QStringList positional = args.positionalArguments();
        if (positional.isEmpty())
            Fail(QStringLiteral("no command (list, show, export, yield, outbox or init-server); see --help"));
        const QString command = positional.first();
        const qsizetype wanted = command == QLatin1String("show") ? 2 : 1;
        const QStringList commands = {QStringLiteral("list"),   QStringLiteral("show"),
                                      QStringLiteral("export"), QStringLiteral("yield"),
                                      QStringLiteral("outbox"), QStringLiteral("init-server")};
        if (!commands.contains(command))
            Fail(QStringLiteral("unknown command \"%1\" (list, show, export, yield, outbox or init-server)")
                     .arg(command));
        if (positional.size() != wanted)
            Fail(wanted == 2
                     ? QStringLiteral("show needs one run id")
                     : QStringLiteral("%1 takes no argument \"%2\"").arg(command, positional.value(1)));
        if (args.isSet(QStringLiteral("db")) && args.isSet(QStringLiteral("server")))
            Fail(QStringLiteral("--db and --server name two databases; give one"));
        const TRunFilter filter = FilterOf(args);
        const bool initServer = command == QLatin1String("init-server");
        if (initServer && !args.isSet(QStringLiteral("server")))
            Fail(QStringLiteral(
                "init-server works on the line's server: give --server ADDRESS (its tables' owner)"));
        if (command == QLatin1String("outbox") && args.isSet(QStringLiteral("server")))
            Fail(QStringLiteral("the outbox is the bench's own: give --db FILE, not --server"));
        TRecordConnection db;
        Open(args, db, initServer ? ServerUse::Owner : ServerUse::Reading);
        if (initServer) InitServer(db, args.value(QStringLiteral("bench-role")));
        if (command == QLatin1String("outbox")) Outbox(db);
        if (command == QLatin1String("list")) List(db, filter);
        if (command == QLatin1String("show")) Show(db, positional[1]);
        if (command == QLatin1String("export")) Export(db, filter, args);
        if (command == QLatin1String("yield")) Yield(db, filter);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "velmar-records: %s\n",
                     Printable(failure.message.simplified()).toUtf8().constData());
        return ExitError;
    }
    return 0;
}
