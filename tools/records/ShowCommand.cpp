// show: one run with its steps, counters and context, named by its id, a unique prefix of it or
// the unit's serial number (its latest run); --all: every run of the unit, oldest first.
#include "Commands.h"
#include "RecordWords.h"
#include "RunLookup.h"
#include "ToolDatabase.h"
#include "ToolOutput.h"
#include "records/RecordStore.h"
#include "records/UnitRecords.h"

namespace {
// Pads but does not cut: a longer text keeps its full length and pushes the rest of the line to
// the right.
QString Padded(const QString& text, int width) {
    return text.leftJustified(width);
}

// Finds the code among the repairs of the run's unit. A failed query and a missing repair both
// give an empty text, so the context then shows the repair's id instead of stopping the command.
QString RepairCode(TRecordConnection& db, const TRun& run) {
    if (run.context.repairId.isEmpty()) return {};
    QString error;
    if (const auto repairs = ListRepairs(db.Db(), run.serialNumber, &error))
        for (const TRepair& repair : *repairs)
            if (repair.id == run.context.repairId) return repair.code;
    return {};
}

// Returns the run as text instead of printing it, so that ShowCommand can collect several. A run
// that cannot be loaded ends the command.
QString RunText(TRecordConnection& db, const QString& id) {
    QString error;
    const std::optional<TRun> run = LoadRun(db.Db(), id, &error);
    if (!run) Fail(error);
    QString out;
    const auto line = [&](const char* label, const QString& value) {
        out += Padded(QString::fromLatin1(label), 10) + Printable(value) + QLatin1Char('\n');
    };
    line("Run", run->id);
    line("Serial", run->serialNumber);
    // Trimmed because the joining blank would be left over when the model or the version is empty.
    line("Model", (run->model + QLatin1Char(' ') + run->unitVersion).trimmed());
    line("Verdict", QString::fromLatin1(VerdictName(VerdictOf(*run))));
    line("Operator", run->operatorName);
    line("Station", run->station + QStringLiteral(" (station ") + run->stationVersion + QLatin1Char(')'));
    line("Started", RunTimeText(run->started));
    line("Ended", RunTimeText(run->ended));
    if (!run->context.Empty())
        line("Context", RunContextWords(run->context, RepairCode(db, *run)).join(QStringLiteral("; ")));
    out += QStringLiteral("Steps\n");
    for (const TRunStep& step : run->steps) {
        // Printable comes before the padding, so the width is measured on the text that is
        // printed.
        QString row = Padded(QString::fromLatin1(StepResultName(step.result)), 9) +
                      Padded(Printable(step.name), 22) + Padded(RunTimeText(step.at), 31) +
                      Printable(step.detail);
        // With an empty detail the row would end in the padding of the time column.
        while (row.endsWith(QLatin1Char(' ')))
            row.chop(1);
        out += QStringLiteral("  ") + row + QLatin1Char('\n');
    }
    out += QStringLiteral("Counters\n");
    for (const TRunCounter& counter : run->counters)
        out += QStringLiteral("  ") + Padded(Printable(counter.name), 32) + QString::number(counter.value) +
               QLatin1Char('\n');
    return out;
}
} // namespace

void ShowCommand(const TToolCall& call) {
    TRecordConnection db;
    OpenForReading(call.args, db);
    const bool all = call.IsSet("all");
    // Serial numbers are accepted here. The last argument asks for the unit's other runs only with
    // --all, as a single run does not need them.
    const TNamedRuns named = NamedRuns(db.Db(), call.words.value(0), true, all);
    if (!all) {
        // An empty runId means a serial matched. NamedRuns accepts a serial only if it has runs,
        // so last() has an element, and by the list's order it is the latest run.
        Print(RunText(db, named.runId.isEmpty() ? named.runs.last() : named.runId));
        return;
    }
    QString out = QStringLiteral("%1 of unit %2, oldest first\n")
                      .arg(named.runs.size() == 1 ? QStringLiteral("1 run")
                                                  : QStringLiteral("%1 runs").arg(named.runs.size()),
                           Printable(named.serial));
    // The runs are gathered before anything is printed, so a run that fails to load leaves no
    // partial list on the output.
    for (const QString& id : named.runs)
        out += QLatin1Char('\n') + RunText(db, id);
    Print(out);
}
