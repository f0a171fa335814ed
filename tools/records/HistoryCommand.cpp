// history: a unit's story in time order (its runs, repairs and scrap) and its status under the
// line's retest policy as the same records hold it; --csv: one row per event.
#include "Commands.h"
#include "RecordWords.h"
#include "TextTable.h"
#include "ToolDatabase.h"
#include "ToolOutput.h"
#include "records/UnitHistory.h"

#include <QStringList>

#include <algorithm>

namespace {
// One event before sorting. at and order are the sort key, kept apart from cells because the row
// holds the time only as printed text.
struct TEvent {
    QDateTime at;
    int order; // at the same time: runs, then repairs, then the scrap
    std::vector<TCell> cells;
};

// A run's context holds only the id of the repair it retests, so the code is looked up among the
// same unit's repairs. No match gives an empty text, and RunContextWords then falls back to the
// id.
QString RepairCode(const TUnitHistory& history, const QString& id) {
    for (const TRepair& repair : history.repairs)
        if (repair.id == id) return repair.code;
    return {};
}

// Builds finished rows and sorts them last. The seven cells of each event must stay in the order
// of the columns in HistoryCommand; a repair puts the failed run it answers under RUN, and columns
// that do not apply get an empty text.
std::vector<TEvent> EventsOf(const TUnitHistory& history) {
    std::vector<TEvent> events;
    for (const THistoryRun& run : history.runs) {
        QStringList detail;
        if (!run.failedSteps.isEmpty())
            detail << QStringLiteral("failed: ") + run.failedSteps.join(QStringLiteral(", "));
        detail << RunContextWords(run.context, RepairCode(history, run.context.repairId));
        events.push_back({run.started,
                          0,
                          {RunTimeText(run.started), "run", run.station, run.model, run.verdict, run.runId,
                           detail.join(QStringLiteral("; "))}});
    }
    for (const TRepair& repair : history.repairs) {
        QStringList detail = {QStringLiteral("repair %1").arg(repair.code)};
        if (!repair.parts.isEmpty()) detail << QStringLiteral("parts: ") + repair.parts;
        detail << QStringLiteral("by ") + repair.technician;
        if (!repair.note.isEmpty()) detail << QStringLiteral("note: ") + repair.note;
        detail << QStringLiteral("id ") + repair.id;
        events.push_back({repair.at,
                          1,
                          {RunTimeText(repair.at), "repair", repair.station, QString(), QString(),
                           repair.failedRunId, detail.join(QStringLiteral("; "))}});
    }
    if (const std::optional<TScrap>& scrap = history.scrap)
        events.push_back({scrap->at,
                          2,
                          {RunTimeText(scrap->at), "scrap", scrap->station, QString(), QString(), QString(),
                           QStringLiteral("by %1: %2").arg(scrap->by, scrap->reason)}});
    // A run and a repair both stamped 10:00 come out run first (order 0 before 1). Two events of
    // one kind at the same time keep the order they have in the history, which is why the sort is
    // stable.
    std::stable_sort(events.begin(), events.end(), [](const TEvent& a, const TEvent& b) {
        if (a.at != b.at) return a.at < b.at;
        return a.order < b.order;
    });
    return events;
}
} // namespace

void HistoryCommand(const TToolCall& call) {
    const QString serial = call.words.value(0);
    TRecordConnection db;
    OpenForReading(call.args, db);
    QString error;
    const std::optional<TUnitHistory> history = LoadUnitHistory(db.Db(), serial, &error);
    if (!history) Fail(error);
    // A unit without records still loads as a history, only an empty one, so it needs its own
    // error. A listed reference unit that has not run yet is not an error: it prints the headings
    // and its status.
    if (history->runs.empty() && history->repairs.empty() && !history->scrap && !history->referenceUnit)
        Fail(QStringLiteral("no run, repair or scrap of unit %1 in these records").arg(serial));
    TTextTable table({{QStringLiteral("WHEN")},
                      {QStringLiteral("EVENT")},
                      {QStringLiteral("STATION")},
                      {QStringLiteral("MODEL")},
                      {QStringLiteral("VERDICT")},
                      {QStringLiteral("RUN")},
                      {QStringLiteral("DETAIL")}});
    for (TEvent& event : EventsOf(*history))
        table.Add(std::move(event.cells));
    // The CSV ends here, before the policy is loaded: it carries events only, without a status,
    // and does not depend on a readable policy.
    if (call.IsSet("csv")) {
        PrintBytes(table.Csv());
        return;
    }
    QStringList problems;
    const std::optional<TRetestPolicy> policy = LoadLinePolicy(db.Db(), &problems, &error);
    if (!policy) Fail(error);
    const TUnitStatus status = UnitStatusOf(*history, *policy);
    // The two values go into one arg call, which fills both places in a single pass; a serial that
    // contains "%2" is therefore printed as it is.
    Print(QStringLiteral("Unit %1%2\n")
              .arg(Printable(serial),
                   history->referenceUnit ? QStringLiteral(", a reference unit") : QString()) +
          table.Text() +
          QStringLiteral("Status: %1 (the retest policy of these records: %2)\n")
              .arg(UnitStatusText(status), Printable(RetestPolicyText(*policy))));
}
