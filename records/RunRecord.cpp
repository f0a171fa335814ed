/*
 * Writes a finished run in two forms, a JSON object and a CSV line. Both take everything from the
 * run itself, except for the record file's name, which the caller hands to the CSV line. The
 * verdict is worked out by VerdictOf at the time of writing in both, so the two forms agree for
 * the same run. The JSON keeps steps and counters as structures, while the CSV flattens them into
 * counts and joined text.
 */
#include "records/RunRecord.h"

#include "records/CsvLine.h"

#include <QJsonArray>
#include <QStringList>

namespace {
// The order here must match the order of the values in RunCsvLine. Nothing ties the two lists
// together, so a column added, moved or removed in one needs the same change in the other, or
// values land under the wrong heading.
const char* const CsvColumns[] = {"run_id",
                                  "serial_number",
                                  "model",
                                  "unit_version",
                                  "operator",
                                  "station",
                                  "station_version",
                                  "started",
                                  "ended",
                                  "verdict",
                                  "keys_seen_working",
                                  "keys_total",
                                  "steps_passed",
                                  "steps_failed",
                                  "steps_untested",
                                  "failed_steps",
                                  "steps",
                                  "full_link_resets",
                                  "transfers_lost",
                                  "link_counters",
                                  "record_file"};

// A counter that the run does not hold reads as 0, so in the CSV it looks the same as one that was
// counted and stayed at zero.
int64_t CounterValue(const TRun& run, const char* name) {
    for (const TRunCounter& counter : run.counters)
        if (counter.name == QLatin1String(name)) return counter.value;
    return 0;
}

// The comparison adds 1 for a match and 0 otherwise.
int StepsWith(const TRun& run, StepResult result) {
    int n = 0;
    for (const TRunStep& step : run.steps)
        n += step.result == result;
    return n;
}

// "Red LED: failed (operator answered no)".
QString StepText(const TRunStep& step) {
    QString text = step.name + QStringLiteral(": ") + QString::fromLatin1(StepResultName(step.result));
    if (!step.detail.isEmpty()) text += QStringLiteral(" (") + step.detail + QLatin1Char(')');
    return text;
}
} // namespace

QJsonObject RunJsonObject(const TRun& run) {
    QJsonArray steps;
    for (const TRunStep& step : run.steps)
        steps.append(QJsonObject{{QStringLiteral("name"), step.name},
                                 {QStringLiteral("kind"), QString::fromLatin1(StepKindName(step.kind))},
                                 {QStringLiteral("result"), QString::fromLatin1(StepResultName(step.result))},
                                 {QStringLiteral("detail"), step.detail},
                                 {QStringLiteral("at"), RunTimeText(step.at)}});
    // Counters are keyed by name, and zero values are written too, unlike in the CSV's
    // link_counters column. The cast picks one QJsonValue constructor: where int64_t is long, it
    // is a different type from qint64 and the call would be ambiguous.
    QJsonObject counters;
    for (const TRunCounter& counter : run.counters)
        counters.insert(counter.name, static_cast<qint64>(counter.value));
    QJsonObject object{{QStringLiteral("run_id"), run.id},
                       {QStringLiteral("serial_number"), run.serialNumber},
                       {QStringLiteral("model"), run.model},
                       {QStringLiteral("unit_version"), run.unitVersion},
                       {QStringLiteral("operator"), run.operatorName},
                       {QStringLiteral("station"), run.station},
                       {QStringLiteral("station_version"), run.stationVersion},
                       {QStringLiteral("started"), RunTimeText(run.started)},
                       {QStringLiteral("ended"), RunTimeText(run.ended)},
                       {QStringLiteral("verdict"), QString::fromLatin1(VerdictName(VerdictOf(run)))},
                       {QStringLiteral("steps"), steps},
                       {QStringLiteral("counters"), counters}};
    // What the line knew of the unit at the scan, in the station's own record (kept with the run
    // in the databases); absent when it knew nothing.
    if (!run.context.Empty())
        object.insert(QStringLiteral("unit_context"),
                      QJsonObject{{QStringLiteral("status"), run.context.unitStatus},
                                  {QStringLiteral("repair_id"), run.context.repairId},
                                  {QStringLiteral("reference_unit"), run.context.referenceUnit},
                                  {QStringLiteral("override_by"), run.context.overrideBy},
                                  {QStringLiteral("override_reason"), run.context.overrideReason}});
    return object;
}

QByteArray RunCsvHeader() {
    QStringList header;
    for (const char* column : CsvColumns)
        header << QString::fromLatin1(column);
    return CsvLine(header);
}

// One pass over the steps fills two columns. A failed step with a detail appears in steps as "Red
// LED: failed (operator answered no)" and in failed_steps as "Red LED (operator answered no)",
// where the result would say nothing new. A step without a detail has no brackets in either.
QByteArray RunCsvLine(const TRun& run, const QString& recordFile) {
    QStringList failed, steps, counters;
    for (const TRunStep& step : run.steps) {
        steps << StepText(step);
        if (step.result == StepResult::Failed)
            failed << (step.detail.isEmpty()
                           ? step.name
                           : step.name + QStringLiteral(" (") + step.detail + QLatin1Char(')'));
    }
    // Only counters that moved are listed, as name=value, so a run whose counters are all zero
    // leaves this column empty. Full link resets and lost transfers also have columns of their
    // own, which show 0.
    for (const TRunCounter& counter : run.counters)
        if (counter.value != 0) counters << QStringLiteral("%1=%2").arg(counter.name).arg(counter.value);
    const QString separator = QStringLiteral("; ");
    // The values follow CsvColumns one for one, 21 in all, and an empty one still has to keep its
    // place.
    return CsvLine({run.id,
                    run.serialNumber,
                    run.model,
                    run.unitVersion,
                    run.operatorName,
                    run.station,
                    run.stationVersion,
                    RunTimeText(run.started),
                    RunTimeText(run.ended),
                    QString::fromLatin1(VerdictName(VerdictOf(run))),
                    QString::number(KeysSeenWorking(run)),
                    QString::number(KeyStepCount(run)),
                    QString::number(StepsWith(run, StepResult::Passed)),
                    QString::number(StepsWith(run, StepResult::Failed)),
                    QString::number(StepsWith(run, StepResult::Untested)),
                    failed.join(separator),
                    steps.join(separator),
                    QString::number(CounterValue(run, "full_link_resets")),
                    QString::number(CounterValue(run, "transfers_lost")),
                    counters.join(separator),
                    recordFile});
}
