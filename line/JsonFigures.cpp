/*
 * Turns yield counts into the JSON object the answers carry, and adds two sets of counts together.
 * Callers sum with Added first and write with YieldCountsJson last: the shares are worked out at
 * writing, so they come from the summed counts and not from averaged percentages.
 */
#include "line/JsonFigures.h"

#include <QJsonArray>

// A missing share is written as an explicit null, so the key stays in the object and 0 percent
// remains distinct from no figure.
QJsonValue PercentJson(const std::optional<double>& share) {
    return share ? QJsonValue(*share) : QJsonValue(QJsonValue::Null);
}

QJsonObject YieldCountsJson(const TYieldCounts& c) {
    QJsonArray mostFailed;
    for (const TStepFailures& step : c.mostFailed)
        mostFailed.append(
            QJsonObject{{QStringLiteral("step"), step.step}, {QStringLiteral("count"), step.count}});
    // The three unit yields all divide by units: 8 units with 6 first passes and 7 final passes
    // are shares of 8 both times.
    return {{QStringLiteral("runs"), c.runs},
            {QStringLiteral("passed"), c.passed},
            {QStringLiteral("failed"), c.failed},
            {QStringLiteral("incomplete"), c.incomplete},
            {QStringLiteral("report_yield"), PercentJson(ReportYield(c))},
            {QStringLiteral("units"), c.units},
            {QStringLiteral("first_pass"), c.firstPass},
            {QStringLiteral("second_pass"), c.secondPass},
            {QStringLiteral("final_pass"), c.finalPass},
            {QStringLiteral("first_pass_yield"), PercentJson(SharePercent(c.firstPass, c.units))},
            {QStringLiteral("second_pass_yield"), PercentJson(SharePercent(c.secondPass, c.units))},
            {QStringLiteral("final_yield"), PercentJson(SharePercent(c.finalPass, c.units))},
            {QStringLiteral("undecided_units"), c.undecidedUnits},
            {QStringLiteral("most_failed"), mostFailed}};
}

// Nothing here recognises a unit held by both sides: 3 units and 2 units give 5 even when one is
// the same.
TYieldCounts Added(const TYieldCounts& a, const TYieldCounts& b) {
    TYieldCounts sum;
    sum.runs = a.runs + b.runs;
    sum.passed = a.passed + b.passed;
    sum.failed = a.failed + b.failed;
    sum.incomplete = a.incomplete + b.incomplete;
    sum.units = a.units + b.units;
    sum.firstPass = a.firstPass + b.firstPass;
    sum.secondPass = a.secondPass + b.secondPass;
    sum.finalPass = a.finalPass + b.finalPass;
    sum.undecidedUnits = a.undecidedUnits + b.undecidedUnits;
    return sum;
}
