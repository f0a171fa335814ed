// reference add, remove and list: the line's reference units, kept on its server (a bench of a
// line gets the list at every contact) or in a bench's file for a bench alone.
#include "Commands.h"
#include "TextTable.h"
#include "ToolDatabase.h"
#include "ToolOutput.h"
#include "records/UnitRecords.h"

#include <QProcessEnvironment>

namespace {
// A bench of a line has its reference units from the server, which overwrites its copy.
void OnTheLinesList(const TToolCall& call) {
    if (!OnServer(call.args) && BenchHasServer())
        Fail(QStringLiteral(
            "this bench's records settings name a line's server, which keeps the line's reference "
            "units (the bench's copy is replaced at every contact): give --server"));
}

QString AddedBy(const TToolCall& call) {
    if (call.IsSet("by")) return call.Value("by");
    return QProcessEnvironment::systemEnvironment().value(QStringLiteral("USER"));
}
} // namespace

void ReferenceAddCommand(const TToolCall& call) {
    OnTheLinesList(call);
    TRecordConnection db;
    OpenForWriting(call.args, db);
    const QString serial = call.words.value(0);
    if (IsReferenceUnit(db.Db(), serial)) Fail(QStringLiteral("%1 is a reference unit already").arg(serial));
    QString error;
    if (!AddReferenceUnit(db.Db(), serial, AddedBy(call), &error)) Fail(error);
    Print(Printable(QStringLiteral("%1 is a reference unit: its runs stay out of every yield.").arg(serial)) +
          QLatin1Char('\n'));
}

void ReferenceRemoveCommand(const TToolCall& call) {
    OnTheLinesList(call);
    TRecordConnection db;
    OpenForWriting(call.args, db);
    const QString serial = call.words.value(0);
    QString error;
    if (!RemoveReferenceUnit(db.Db(), serial, &error)) Fail(error);
    Print(
        Printable(QStringLiteral("%1 is no longer a reference unit (the runs it made as one stay out of the "
                                 "yields).")
                      .arg(serial)) +
        QLatin1Char('\n'));
}

void ReferenceListCommand(const TToolCall& call) {
    TRecordConnection db;
    OpenForReading(call.args, db);
    QString error;
    const auto units = ReferenceUnits(db.Db(), &error);
    if (!units) Fail(error);
    TTextTable table(
        {{QStringLiteral("SERIAL")}, {QStringLiteral("ADDED BY")}, {QStringLiteral("ADDED (UTC)")}});
    const QString serial = call.words.value(0);
    for (const TReferenceUnit& unit : *units)
        if (serial.isEmpty() || unit.serialNumber == serial)
            table.Add({unit.serialNumber, unit.addedBy, unit.addedUtc});
    const size_t listed = table.Rows();
    Print(table.Text() + (listed == 1 ? QStringLiteral("1 reference unit\n")
                                      : QStringLiteral("%1 reference units\n").arg(listed)));
}
