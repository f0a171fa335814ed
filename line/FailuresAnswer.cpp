// /api/failures: per model the failed steps over the period, most first, each with its share of
// the model's step failures and the cumulative share (a Pareto); the FAIL runs of the model from
// UnitYieldOf beside them.
#include "line/AnswerFilter.h"
#include "line/FailedStepCounts.h"
#include "line/LineAnswers.h"
#include "records/UnitYield.h"

#include <QJsonArray>

#include <map>

// The question is checked before the records are opened, so a bad address gets 400 even while they
// cannot be read. The step counts decide which models appear: one with FAIL runs but no counted
// failed step is not listed.
TAnswer FailuresAnswer(TLineSource& source, const QUrlQuery& question, const QDate& today) {
    TRunFilter filter;
    QString error;
    if (!FilterOfQuestion(question, {QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("model")},
                          today, &filter, &error))
        return ErrorAnswer(400, error);
    QSqlDatabase* db = source.Db(&error);
    if (!db) return ErrorAnswer(503, QStringLiteral("The records cannot be read now: ") + error);
    const std::optional<std::vector<TModelStepFailures>> counts =
        FailedStepCountsPerModel(*db, filter, &error);
    if (!counts) return ReadFailed(source, error);
    const std::optional<TUnitYield> yield = UnitYieldOf(*db, filter, &error);
    if (!yield) return ReadFailed(source, error);
    // Several yield rows of one model are added up to one number.
    std::map<QString, int> failedRuns;
    for (const TUnitYieldRow& row : yield->rows)
        failedRuns[row.model] += row.counts.failed;

    QJsonArray models;
    for (const TModelStepFailures& model : *counts) {
        // The total must be known before the first share is worked out. It is above zero, since
        // FailedStepCountsPerModel passes on only positive counts.
        int total = 0;
        for (const TStepFailures& step : model.steps)
            total += step.count;
        QJsonArray steps;
        int running = 0;
        for (const TStepFailures& step : model.steps) {
            // Added before the step is written, so the cumulative share includes the step itself:
            // counts 6, 3 and 1 give shares 60, 30 and 10, and cumulative shares 60, 90 and 100.
            running += step.count;
            steps.append(QJsonObject{{QStringLiteral("step"), step.step},
                                     {QStringLiteral("count"), step.count},
                                     {QStringLiteral("share"), 100.0 * step.count / total},
                                     {QStringLiteral("cumulative_share"), 100.0 * running / total}});
        }
        // A model without a yield row gets 0 failed runs, as the map makes the missing entry.
        models.append(QJsonObject{{QStringLiteral("model"), model.model},
                                  {QStringLiteral("failed_runs"), failedRuns[model.model]},
                                  {QStringLiteral("step_failures"), total},
                                  {QStringLiteral("steps"), steps}});
    }
    // The period is given back as it was used, with the default days filled in; model is empty
    // when none was asked for.
    return {200, QJsonObject{{QStringLiteral("period"), QJsonObject{{QStringLiteral("from"), filter.fromDay},
                                                                    {QStringLiteral("to"), filter.toDay},
                                                                    {QStringLiteral("model"), filter.model}}},
                             {QStringLiteral("models"), models}}};
}
