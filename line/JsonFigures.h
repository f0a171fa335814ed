#pragma once
// The records' figures as the answers write them: counts as numbers, a share in percent as a
// number or null when there is nothing to share (the pages write "-" for it).
#include "records/UnitYield.h"

#include <QJsonObject>
#include <QJsonValue>

#include <optional>

QJsonValue PercentJson(const std::optional<double>& share);
// runs, passed, failed, incomplete, report_yield, units, first_pass, second_pass, final_pass,
// first_pass_yield, second_pass_yield, final_yield, undecided_units, most_failed [{step, count}].
QJsonObject YieldCountsJson(const TYieldCounts& counts);
// The counts of two figures added up (the runs and units of both, most_failed left empty): the
// rows of a day or a model together, each unit and run in exactly one row.
TYieldCounts Added(const TYieldCounts& a, const TYieldCounts& b);
