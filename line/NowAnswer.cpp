// /api/now and the live channel: every bench's tile as its station last told it, greyed out when
// not heard from for stale_seconds, and today's yield per model from UnitYieldOf over today.
#include "line/JsonFigures.h"
#include "line/LineAnswers.h"
#include "line/LineListener.h"
#include "line/StationStatusRows.h"

#include <QJsonArray>

#include <map>

namespace {
QJsonObject BenchJson(const TStationStatusRow& row, const TNowContext& context) {
    const TStationStatus& s = row.status;
    // With 30 stale seconds, a bench heard from 30 seconds ago is still fresh and one from 31
    // seconds ago is stale. The validity test is needed because secsTo gives 0 for an invalid
    // time, which would look fresh. A time ahead of nowUtc gives a negative age and is not stale.
    const bool stale =
        !row.updatedUtc.isValid() || row.updatedUtc.secsTo(context.nowUtc) > context.staleSeconds;
    return {{QStringLiteral("station"), s.station},
            {QStringLiteral("station_version"), s.stationVersion},
            {QStringLiteral("model"), s.model},
            {QStringLiteral("serial_number"), s.serialNumber},
            {QStringLiteral("run_id"), s.runId},
            {QStringLiteral("steps_passed"), s.stepsPassed},
            {QStringLiteral("steps_failed"), s.stepsFailed},
            {QStringLiteral("steps_total"), s.stepsTotal},
            {QStringLiteral("link_state"), s.linkState},
            {QStringLiteral("verdict"), s.verdict},
            {QStringLiteral("saved"), s.saved},
            {QStringLiteral("updated_utc"), row.updatedUtc.toString(Qt::ISODateWithMs)},
            {QStringLiteral("stale"), stale}};
}

// Today's rows added up per model: each unit and run of the day is in exactly one row.
QJsonObject TodayJson(const TUnitYield& yield) {
    // The first row of a model creates its entry, and the map's order makes the models come out
    // sorted by name. Two rows with 4 and 6 units, 3 and 6 of them passed first, become 9 of 10.
    std::map<QString, TYieldCounts> models;
    for (const TUnitYieldRow& row : yield.rows)
        models[row.model] = Added(models[row.model], row.counts);
    QJsonArray rows;
    for (const auto& [model, counts] : models) {
        QJsonObject row = YieldCountsJson(counts);
        // Added leaves this list empty, and an empty list would read as a day without failed
        // steps.
        row.remove(QStringLiteral("most_failed"));
        row.insert(QStringLiteral("model"), model);
        rows.append(row);
    }
    // Taken from the library's own total and not from the sums above, so most_failed stays in it.
    QJsonObject total = YieldCountsJson(yield.total);
    return {{QStringLiteral("models"), rows},
            {QStringLiteral("total"), total},
            {QStringLiteral("reference_runs"), yield.referenceRuns}};
}
} // namespace

TAnswer NowAnswer(TLineSource& source, const TNowContext& context) {
    // Filled in before any read, so that an answer with status 503 also tells today's date and the
    // state of the live channel.
    QJsonObject live{
        {QStringLiteral("kind"), source.OnServer() ? QStringLiteral("server") : QStringLiteral("file")},
        {QStringLiteral("records"), source.Shown()},
        {QStringLiteral("stale_seconds"), context.staleSeconds}};
    // Without a listener the three keys are left out, which differs from a listener that is not
    // listening now.
    if (context.listener) {
        live.insert(QStringLiteral("listening"), context.listener->Listening());
        live.insert(QStringLiteral("notifications"), context.listener->Notifications());
        live.insert(QStringLiteral("reconnects"), context.listener->Reconnects());
    }
    TAnswer answer;
    answer.body = {{QStringLiteral("today"), context.today.toString(Qt::ISODate)},
                   {QStringLiteral("live"), live}};
    QString error;
    QSqlDatabase* db = source.Db(&error);
    std::optional<std::vector<TStationStatusRow>> benches;
    std::optional<TUnitYield> yield;
    // Each read runs only when the one before it succeeded. An empty yield therefore stands for a
    // failure at any of the three stages, and error holds the reason of the stage that failed.
    if (db) benches = ReadStationStatuses(*db, &error);
    if (benches) {
        TRunFilter today;
        today.fromDay = today.toDay = context.today.toString(Qt::ISODate);
        yield = UnitYieldOf(*db, today, &error);
    }
    if (!yield) {
        // Called for its effect, not its result: it closes a connection that no longer answers, so
        // that the next poll opens a new one. The status is 503 either way.
        if (db) source.StillAnswers();
        answer.status = 503;
        answer.body.insert(QStringLiteral("error"),
                           QStringLiteral("The records cannot be read now: ") + error);
        return answer;
    }
    QJsonArray tiles;
    // benches can be read without a test here, because yield is set only after benches was.
    for (const TStationStatusRow& row : *benches)
        tiles.append(BenchJson(row, context));
    answer.body.insert(QStringLiteral("benches"), tiles);
    answer.body.insert(QStringLiteral("yield_today"), TodayJson(*yield));
    return answer;
}
