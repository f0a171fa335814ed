// repair add, repair list and scrap: what a repair bench records of a unit, stored in the
// bench's file (and queued for the line's server when the records settings name one) or on the
// line's server directly.
#include "Commands.h"
#include "RunLookup.h"
#include "TextTable.h"
#include "ToolDatabase.h"
#include "ToolOutput.h"
#include "records/UnitRecords.h"

#include <QSysInfo>

namespace {
// On a host named bench7 this gives "bench7:repair", which keeps records made with this tool apart
// from those under the plain host name.
QString ThisStation() {
    return QSysInfo::machineHostName() + QStringLiteral(":repair");
}

// Where a record stored through db is now, in words.
QString WhereStored(const TToolCall& call, bool queued) {
    if (OnServer(call.args)) return QStringLiteral("on the line's server");
    return queued ? QStringLiteral("in the bench's file, waiting in its outbox for the line's server")
                  : QStringLiteral("in the bench's file (its records settings name no line's server)");
}

// Returns only when the record was newly stored, so the callers can print their success message
// right after it. A duplicate counts as a failure too; error is used only for Failed, what only
// for AlreadyStored.
void Stored(StoreOutcome outcome, const QString& error, const QString& what) {
    if (outcome == StoreOutcome::Failed) Fail(error);
    if (outcome == StoreOutcome::AlreadyStored) Fail(QStringLiteral("%1 was stored already").arg(what));
}
} // namespace

// Fills the whole record, has it checked, stores it and only then reports it. The id comes from
// NewRunId, as a scrap's does.
void RepairAddCommand(const TToolCall& call) {
    TRecordConnection db;
    OpenForWriting(call.args, db);
    TRepair repair;
    repair.id = NewRunId();
    repair.serialNumber = call.words.value(0);
    // The first false refuses a serial number: a repair answers one run, and a serial would name a
    // unit. The second skips loading the unit's other runs. Without --run the field is still empty
    // when RepairProblem gets the record.
    if (call.IsSet("run")) repair.failedRunId = NamedRuns(db.Db(), call.Value("run"), false, false).runId;
    repair.code = call.Value("code");
    repair.parts = call.Value("parts");
    repair.technician = call.Value("by");
    repair.note = call.Value("note");
    repair.station = ThisStation();
    repair.at = QDateTime::currentDateTime();
    // Must follow the last assignment, since the record is judged as a whole, and come before
    // StoreRepair, so that a rejected repair leaves nothing behind.
    if (const QString problem = RepairProblem(db.Db(), repair); !problem.isEmpty())
        Fail(QStringLiteral("the repair is not recorded: %1").arg(problem));
    // Only a record written to the bench's file can wait in its outbox, and only if the settings
    // name a server to send it to. The same flag goes to WhereStored, so the message agrees with
    // what was done.
    const bool queued = !OnServer(call.args) && BenchHasServer();
    QString error;
    // StoreRepair writes error while the arguments are being evaluated. Stored takes it by
    // reference and so sees the final text whichever argument comes first; passed by value, it
    // could be copied while still empty.
    Stored(StoreRepair(db.Db(), repair, queued, &error), error, QStringLiteral("repair ") + repair.id);
    Print(Printable(QStringLiteral("Repair %1 (%2) of unit %3 recorded against run %4, %5.")
                        .arg(repair.id, repair.code, repair.serialNumber, repair.failedRunId,
                             WhereStored(call, queued))) +
          QLatin1Char('\n'));
}

// Without a serial on the command line, value(0) gives an empty text, which is handed to
// ListRepairs as it is. No value back is a failure; an empty list prints the headings and "0
// repairs".
void RepairListCommand(const TToolCall& call) {
    TRecordConnection db;
    OpenForReading(call.args, db);
    QString error;
    const auto repairs = ListRepairs(db.Db(), call.words.value(0), &error);
    if (!repairs) Fail(error);
    TTextTable table({{QStringLiteral("AT")},
                      {QStringLiteral("REPAIR")},
                      {QStringLiteral("SERIAL")},
                      {QStringLiteral("FAILED RUN")},
                      {QStringLiteral("CODE")},
                      {QStringLiteral("PARTS")},
                      {QStringLiteral("TECHNICIAN")},
                      {QStringLiteral("STATION")},
                      {QStringLiteral("NOTE")}});
    for (const TRepair& r : *repairs)
        table.Add({RunTimeText(r.at), r.id, r.serialNumber, r.failedRunId, r.code, r.parts, r.technician,
                   r.station, r.note});
    Print(table.Text() + (repairs->size() == 1 ? QStringLiteral("1 repair\n")
                                               : QStringLiteral("%1 repairs\n").arg(repairs->size())));
}

// Takes the same path as RepairAddCommand, check before store and the same rule for queued, but a
// scrap concerns the unit and names no run.
void ScrapCommand(const TToolCall& call) {
    TRecordConnection db;
    OpenForWriting(call.args, db);
    TScrap scrap;
    scrap.id = NewRunId();
    scrap.serialNumber = call.words.value(0);
    scrap.by = call.Value("by");
    scrap.reason = call.Value("reason");
    scrap.station = ThisStation();
    scrap.at = QDateTime::currentDateTime();
    if (const QString problem = ScrapProblem(db.Db(), scrap); !problem.isEmpty())
        Fail(QStringLiteral("the unit is not scrapped: %1").arg(problem));
    const bool queued = !OnServer(call.args) && BenchHasServer();
    QString error;
    Stored(StoreScrap(db.Db(), scrap, queued, &error), error, QStringLiteral("scrap ") + scrap.id);
    // The reason is free text. Because one arg call fills all four places in a single pass, a "%4"
    // typed in it is not replaced.
    Print(Printable(QStringLiteral("Unit %1 scrapped by %2 (%3), %4.")
                        .arg(scrap.serialNumber, scrap.by, scrap.reason, WhereStored(call, queued))) +
          QLatin1Char('\n'));
}
