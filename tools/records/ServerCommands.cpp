// outbox: the bench's records the line's server has not confirmed; init-server: the server's
// tables made or brought forward by their owner, with the benches' rights.
#include "Commands.h"
#include "ToolDatabase.h"
#include "ToolOutput.h"
#include "records/RecordSchema.h"
#include "records/RecordStore.h"
#include "records/UnitRecords.h"

#include <QSqlError>
#include <QSqlQuery>

#include <iterator>

void OutboxCommand(const TToolCall& call) {
    TRecordConnection db;
    OpenForReading(call.args, db);
    QString error;
    const auto runs = OutboxRuns(db.Db(), &error);
    if (!runs) Fail(error);
    const auto row = [](const QStringList& cells) {
        static const int widths[] = {36, 24, 14, 5};
        QString line;
        for (int i = 0; i < cells.size(); ++i)
            line += i < static_cast<int>(std::size(widths))
                        ? Printable(cells[i]).leftJustified(widths[i]) + QStringLiteral("  ")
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
    if (Traced(db))
        out += QStringLiteral("%1 repair(s) and scrap(s) waiting for the line's server\n")
                   .arg(RecordOutboxWaiting(db.Db()));
    Print(out);
}

// As the owner of the server's tables (made or brought forward when opened): the benches' role
// may insert and read runs with their context, repairs and scraps, read the reference units, the
// line's policy and the running sums, write its jigs' state for the line's view, and read the
// schema's version; nothing more.
void InitServerCommand(const TToolCall& call) {
    TRecordConnection db;
    OpenAsOwner(call.args, db);
    const QString benchRole = call.Value("bench-role");
    const QString role = QLatin1Char('"') +
                         QString(benchRole).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                         QLatin1Char('"');
    QSqlQuery grant(db.Db());
    for (const char* sql :
         {"GRANT SELECT ON velmar_schema TO %1",
          "GRANT SELECT, INSERT ON runs, steps, run_counters, run_context, repairs, scraps TO %1",
          "GRANT SELECT ON reference_units, line_policy TO %1",
          // What a bench may read of the runs, added up (velmar-records yield reads the sums).
          "GRANT SELECT ON line_days, line_day_steps, line_day_counters, line_units TO %1",
          // Each station writes its own jig's row over for the line's view.
          "GRANT SELECT, INSERT, UPDATE ON station_status TO %1"})
        if (!grant.exec(QString::fromLatin1(sql).arg(role)))
            Fail(QStringLiteral(
                     "the tables are at records version %1, but %2 could not be given its rights (make "
                     "the role first, docs/records.md): %3")
                     .arg(RecordSchemaVersion)
                     .arg(benchRole, grant.lastError().text().simplified()));
    Print(Printable(QStringLiteral(
                        "The line's server is at records version %1; %2 may insert and read runs, steps, "
                        "run_counters, run_context, repairs and scraps, read reference_units, "
                        "line_policy and the running sums, and write its jigs' rows of station_status.")
                        .arg(RecordSchemaVersion)
                        .arg(benchRole)) +
          QLatin1Char('\n'));
}
