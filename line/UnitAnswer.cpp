// /api/unit/SERIAL: the unit's story as LoadUnitHistory reads it (its runs of every model, its
// repairs and scrap) and its status under the line's retest policy, as velmar-records history
// tells them.
#include "line/LineAnswers.h"
#include "outcome/Run.h"
#include "records/UnitHistory.h"

#include <QJsonArray>

namespace {
// The unit_status here is the one held in the run's own context. It can differ from the answer's
// top-level status, which is worked out anew from the whole history.
QJsonObject ContextJson(const TRunContext& context) {
    return {{QStringLiteral("repair_id"), context.repairId},
            {QStringLiteral("reference_unit"), context.referenceUnit},
            {QStringLiteral("override_by"), context.overrideBy},
            {QStringLiteral("override_reason"), context.overrideReason},
            {QStringLiteral("unit_status"), context.unitStatus}};
}
} // namespace

// Each read must succeed before the next one starts, and the JSON is built only after the last, so
// a failure gives an error answer and never half a story. No connection gives 503; a read that
// fails on an open connection goes through ReadFailed.
TAnswer UnitAnswer(TLineSource& source, const QString& serial) {
    QString error;
    QSqlDatabase* db = source.Db(&error);
    if (!db) return ErrorAnswer(503, QStringLiteral("The records cannot be read now: ") + error);
    const std::optional<TUnitHistory> history = LoadUnitHistory(*db, serial, &error);
    if (!history) return ReadFailed(source, error);
    // LoadUnitHistory returns an empty history for a serial it finds nothing about, so the 404 is
    // decided here. All four must be absent: a unit known only as a reference unit still gets a
    // 200, with empty runs and repairs.
    if (history->runs.empty() && history->repairs.empty() && !history->scrap && !history->referenceUnit)
        return ErrorAnswer(404,
                           QStringLiteral("no run, repair or scrap of unit %1 in these records").arg(serial));
    QStringList problems;
    // Read at each request and not kept, so a changed policy counts from the next answer on. It
    // comes after the 404 test because an unknown unit needs no policy.
    const std::optional<TRetestPolicy> policy = LoadLinePolicy(*db, &problems, &error);
    if (!policy) return ReadFailed(source, error);

    // The runs keep the order of the history, and a unit without runs gives an empty array, not a
    // missing key.
    QJsonArray runs;
    for (const THistoryRun& run : history->runs)
        runs.append(QJsonObject{{QStringLiteral("run_id"), run.runId},
                                {QStringLiteral("started"), RunTimeText(run.started)},
                                {QStringLiteral("station"), run.station},
                                {QStringLiteral("model"), run.model},
                                {QStringLiteral("verdict"), run.verdict},
                                {QStringLiteral("failed_steps"), QJsonArray::fromStringList(run.failedSteps)},
                                {QStringLiteral("context"), ContextJson(run.context)}});
    // Built like the runs: the history's order is kept, and the times go through the same
    // RunTimeText, so that they read alike throughout the answer.
    QJsonArray repairs;
    for (const TRepair& repair : history->repairs)
        repairs.append(QJsonObject{{QStringLiteral("repair_id"), repair.id},
                                   {QStringLiteral("failed_run_id"), repair.failedRunId},
                                   {QStringLiteral("code"), repair.code},
                                   {QStringLiteral("parts"), repair.parts},
                                   {QStringLiteral("technician"), repair.technician},
                                   {QStringLiteral("note"), repair.note},
                                   {QStringLiteral("station"), repair.station},
                                   {QStringLiteral("at"), RunTimeText(repair.at)}});
    // Starts as an explicit null, so the scrap key is present for a unit that was not scrapped
    // too, and a reader tests its value instead of its presence.
    QJsonValue scrap(QJsonValue::Null);
    if (history->scrap)
        scrap = QJsonObject{{QStringLiteral("by"), history->scrap->by},
                            {QStringLiteral("reason"), history->scrap->reason},
                            {QStringLiteral("station"), history->scrap->station},
                            {QStringLiteral("at"), RunTimeText(history->scrap->at)}};
    // The status depends on the history and the policy together: the same runs can give another
    // status under another policy. The policy's text therefore goes out beside it.
    return {200, QJsonObject{{QStringLiteral("serial_number"), history->serialNumber},
                             {QStringLiteral("reference_unit"), history->referenceUnit},
                             {QStringLiteral("status"), UnitStatusText(UnitStatusOf(*history, *policy))},
                             {QStringLiteral("policy"), RetestPolicyText(*policy)},
                             {QStringLiteral("runs"), runs},
                             {QStringLiteral("repairs"), repairs},
                             {QStringLiteral("scrap"), scrap}}};
}
