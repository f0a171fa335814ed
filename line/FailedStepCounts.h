#pragma once
// How often each step failed per model over a period: the Pareto of /failures. The records
// library gives the most failed steps only three at a time (UnitYieldOf's mostFailed), so the
// view counts them all here, in one query, as the yields count them: every failed step of the
// runs in the period, the reference units' runs left out.
#include "records/RecordQueries.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

struct TModelStepFailures {
    QString model;
    std::vector<TStepFailures> steps; // most failed first, then by the name's bytes
};

// Per model, in the order of the models' bytes; filter's days and model choose the runs.
std::optional<std::vector<TModelStepFailures>>
FailedStepCountsPerModel(QSqlDatabase& db, const TRunFilter& filter, QString* error);
