// /api/yield: UnitYieldOf's rows (per model, day and station), its total and the reference units'
// runs apart; the chart's series are those rows added up per day and model.
#include "line/AnswerFilter.h"
#include "line/JsonFigures.h"
#include "line/LineAnswers.h"

#include <QJsonArray>

#include <map>
#include <set>

namespace {
// Gives back the filter the rows were read with, not the raw question.
QJsonObject PeriodJson(const TRunFilter& filter) {
    return {{QStringLiteral("from"), filter.fromDay},
            {QStringLiteral("to"), filter.toDay},
            {QStringLiteral("model"), filter.model},
            {QStringLiteral("station"), filter.station}};
}

// Per day: the line's first-pass, final and report yields, and each model's first-pass yield.
QJsonObject ChartJson(const TUnitYield& yield) {
    // The set holds each day once, sorted as text, and sets the positions of every series below. A
    // day without any row does not appear in the chart at all.
    std::set<QString> days;
    std::map<QString, TYieldCounts> line;
    std::map<QString, std::map<QString, TYieldCounts>> models;
    for (const TUnitYieldRow& row : yield.rows) {
        days.insert(row.day);
        // Counts are added first and the share is taken later, so big groups weigh more: 9 of 10
        // and 10 of 30 give 19 of 40, 47.5 percent, not the mean of 90 and 33.3. A day's first row
        // adds to an empty TYieldCounts.
        line[row.day] = Added(line[row.day], row.counts);
        models[row.model][row.day] = Added(models[row.model][row.day], row.counts);
    }
    QJsonArray dayList;
    QJsonArray firstPass;
    QJsonArray finalYield;
    QJsonArray reportYield;
    // All four arrays get one value per day in the same pass, so index i means the same day in
    // each. The lookup in line finds an entry for each day, as both were filled from the same
    // rows.
    for (const QString& day : days) {
        const TYieldCounts& c = line[day];
        dayList.append(day);
        firstPass.append(PercentJson(SharePercent(c.firstPass, c.units)));
        finalYield.append(PercentJson(SharePercent(c.finalPass, c.units)));
        reportYield.append(PercentJson(ReportYield(c)));
    }
    QJsonArray modelSeries;
    for (const auto& [model, byDay] : models) {
        QJsonArray values;
        for (const QString& day : days) {
            const auto it = byDay.find(day);
            // A model with no row that day gets null, which keeps its values in step with the days
            // and apart from a real yield of 0. With rows on the first and third of three days,
            // the second value is null.
            values.append(it == byDay.end()
                              ? QJsonValue(QJsonValue::Null)
                              : PercentJson(SharePercent(it->second.firstPass, it->second.units)));
        }
        modelSeries.append(
            QJsonObject{{QStringLiteral("model"), model}, {QStringLiteral("first_pass_yield"), values}});
    }
    return {{QStringLiteral("days"), dayList},
            {QStringLiteral("first_pass_yield"), firstPass},
            {QStringLiteral("final_yield"), finalYield},
            {QStringLiteral("report_yield"), reportYield},
            {QStringLiteral("models"), modelSeries}};
}
} // namespace

TAnswer YieldAnswer(TLineSource& source, const QUrlQuery& question, const QDate& today) {
    TRunFilter filter;
    QString error;
    // Checked before the records are opened, so a question that cannot be read gets its 400 even
    // while the records are down.
    if (!FilterOfQuestion(question,
                          {QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("model"),
                           QStringLiteral("station")},
                          today, &filter, &error))
        return ErrorAnswer(400, error);
    QSqlDatabase* db = source.Db(&error);
    if (!db) return ErrorAnswer(503, QStringLiteral("The records cannot be read now: ") + error);
    const std::optional<TUnitYield> yield = UnitYieldOf(*db, filter, &error);
    if (!yield) return ReadFailed(source, error);
    QJsonArray rows;
    for (const TUnitYieldRow& row : yield->rows) {
        // The counts make the object and the row's three keys are added to it, so the rows and the
        // total carry the same figures under the same names.
        QJsonObject json = YieldCountsJson(row.counts);
        json.insert(QStringLiteral("model"), row.model);
        json.insert(QStringLiteral("day"), row.day);
        json.insert(QStringLiteral("station"), row.station);
        rows.append(json);
    }
    // The chart is worked out from the yield already read, not from a second query, so it cannot
    // disagree with the rows beside it.
    return {200, QJsonObject{{QStringLiteral("period"), PeriodJson(filter)},
                             {QStringLiteral("rows"), rows},
                             {QStringLiteral("total"), YieldCountsJson(yield->total)},
                             {QStringLiteral("reference_runs"), yield->referenceRuns},
                             {QStringLiteral("chart"), ChartJson(*yield)}}};
}
