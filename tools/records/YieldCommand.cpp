// yield: per model, day and station the runs by verdict, the report yield and the units' yields,
// with the line's total; --retests: per station and per step the retests and how often a failed
// unit passed its retest without a repair.
#include "Commands.h"
#include "TextTable.h"
#include "ToolDatabase.h"
#include "ToolFilters.h"
#include "ToolOutput.h"
#include "records/UnitYield.h"

#include <QStringList>

namespace {
// Marks the total's rows: in the model column of Yield, in the station column of Retests.
const QString Total = QStringLiteral("TOTAL");

// The reference units' runs, in none of the figures: told at the end of the total line.
TColumn ReferenceColumn() {
    // The heading is empty on a terminal, so the CSV name has to be given here; there is no
    // heading to derive it from.
    return {QString(), TColumn::Left, QStringLiteral("reference_runs")};
}
// The terminal cell carries its own label because its column has no heading: 3 runs read
// "reference runs: 3" there and plain 3 in CSV.
TCell ReferenceCell(int runs) {
    return TCell::Both(QStringLiteral("reference runs: %1").arg(runs), QString::number(runs));
}

// Keeps the order the steps come in, as in "A (4), B (2)"; no failures give an empty text.
QString MostFailedText(const std::vector<TStepFailures>& steps) {
    QStringList failed;
    for (const TStepFailures& step : steps)
        failed << QStringLiteral("%1 (%2)").arg(step.step).arg(step.count);
    return failed.join(QStringLiteral(", "));
}

// The cells follow the column order of the table in Yield and stop one short of its last column,
// the reference runs. A cell added or moved here needs the same change in that column list.
std::vector<TCell> YieldCells(const QString& model, const QString& day, const QString& station,
                              const TYieldCounts& c) {
    // The report yield leaves incomplete runs out of its base: 8 passed, 2 failed and 5 incomplete
    // make 8 of 10, 80.0%. The three unit yields all divide by c.units instead.
    return {model,
            day,
            station,
            c.runs,
            c.passed,
            c.failed,
            c.incomplete,
            PercentCell(c.passed, c.passed + c.failed),
            c.units,
            PercentCell(c.firstPass, c.units),
            PercentCell(c.secondPass, c.units),
            PercentCell(c.finalPass, c.units),
            c.undecidedUnits,
            MostFailedText(c.mostFailed)};
}

void Yield(TRecordConnection& db, const TRunFilter& filter, bool csv) {
    QString error;
    // No value means the query failed and error says why. A yield without rows is no failure: the
    // total line is still printed.
    const std::optional<TUnitYield> yield = UnitYieldOf(db.Db(), filter, &error);
    if (!yield) Fail(error);
    const auto right = TColumn::Right;
    TTextTable table({{QStringLiteral("MODEL")},
                      {QStringLiteral("DAY")},
                      {QStringLiteral("STATION")},
                      {QStringLiteral("RUNS"), right},
                      {QStringLiteral("PASS"), right},
                      {QStringLiteral("FAIL"), right},
                      {QStringLiteral("INCOMPLETE"), right},
                      {QStringLiteral("REPORT YIELD"), right},
                      {QStringLiteral("UNITS"), right},
                      {QStringLiteral("FIRST-PASS"), right},
                      {QStringLiteral("SECOND-PASS"), right},
                      {QStringLiteral("FINAL"), right},
                      {QStringLiteral("NO VERDICT"), right},
                      {QStringLiteral("MOST FAILED STEPS")},
                      ReferenceColumn()});
    for (const TUnitYieldRow& row : yield->rows)
        table.Add(YieldCells(row.model, row.day, row.station, row.counts));
    std::vector<TCell> total = YieldCells(Total, QString(), QString(), yield->total);
    // The reference cell goes on last because ReferenceColumn closes the column list; the other
    // rows have no cell there.
    total.push_back(ReferenceCell(yield->referenceRuns));
    table.Add(total);
    if (csv)
        PrintBytes(table.Csv());
    else
        Print(table.Text());
}

// Model and step stay empty because the row sums up the whole station. The rate is the share of
// retested fails that passed without a repair: 3 of 12 is 25.0%.
std::vector<TCell> StationCells(const QString& station, const TStationRetests& s) {
    return {station,
            QString(),
            QString(),
            s.runs,
            s.units,
            s.RetestLoad(),
            s.retestedFails,
            s.passedWithoutRepair,
            PercentCell(s.passedWithoutRepair, s.retestedFails)};
}

// One row per step under its station's row. Runs, units and retests are left empty here, and the
// step's fails stand under RETESTED FAILS, so the rate is worked out as in StationCells.
void AddSteps(TTextTable& table, const QString& station, const TStationRetests& s) {
    for (const TStepRetests& step : s.steps)
        table.Add({station, step.model, step.step, QString(), QString(), QString(), step.fails,
                   step.passedWithoutRepair, PercentCell(step.passedWithoutRepair, step.fails)});
}

void Retests(TRecordConnection& db, const TRunFilter& filter, bool csv) {
    QString error;
    const std::optional<TRetests> retests = RetestsOf(db.Db(), filter, &error);
    if (!retests) Fail(error);
    const auto right = TColumn::Right;
    TTextTable table({{QStringLiteral("STATION")},
                      {QStringLiteral("MODEL")},
                      {QStringLiteral("STEP")},
                      {QStringLiteral("RUNS"), right},
                      {QStringLiteral("UNITS"), right},
                      {QStringLiteral("RETESTS"), right},
                      {QStringLiteral("RETESTED FAILS"), right},
                      {QStringLiteral("PASSED WITHOUT REPAIR"), right},
                      {QStringLiteral("RATE"), right},
                      ReferenceColumn()});
    for (const TStationRetests& station : retests->stations) {
        table.Add(StationCells(station.station, station));
        AddSteps(table, station.station, station);
    }
    std::vector<TCell> total = StationCells(Total, retests->total);
    total.push_back(ReferenceCell(retests->referenceRuns));
    table.Add(total);
    // The steps over all stations follow the total line and repeat TOTAL in the station column, so
    // the total line need not be the last row.
    AddSteps(table, Total, retests->total);
    if (csv)
        PrintBytes(table.Csv());
    else
        Print(table.Text());
}
} // namespace

// FilterOf would accept --verdict, so it is refused here first: counted over PASS runs alone, 8
// passed and 2 failed would show as 8 of 8. The filter is built before the database is opened, so
// a bad option ends the command without touching any records.
void YieldCommand(const TToolCall& call) {
    if (call.IsSet("verdict"))
        Fail(QStringLiteral("yield takes no --verdict: it counts the runs of every verdict"));
    const TRunFilter filter = FilterOf(call.args);
    TRecordConnection db;
    OpenForReading(call.args, db);
    if (call.IsSet("retests"))
        Retests(db, filter, call.IsSet("csv"));
    else
        Yield(db, filter, call.IsSet("csv"));
}
