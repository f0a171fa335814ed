#pragma once
// What the yields over the runs and the yields over the line server's sums share (not for callers
// of the records library).
#include "records/UnitYield.h"

#include <QByteArray>
#include <QVariantList>

#include <functional>
#include <map>

// At most MostFailedSteps of the counts, most first, then by the name's bytes.
std::vector<TStepFailures> MostFailed(const std::map<QByteArray, int>& counts);

// Each unit that unitsSql (a query of serial_number and model, with its values) chooses, counted
// from its runs as UnitYieldOf counts a unit: its units, first, second and final pass or undecided
// unit, under the model, day and station of its first run in filter's period; a unit with none
// there is not told.
using UnitCounted = std::function<void(const QString& model, const QString& day, const QString& station,
                                       const TYieldCounts& unit)>;
bool CountUnitsOf(QSqlDatabase& db, const TRunFilter& filter, const QString& unitsSql,
                  const QVariantList& values, const UnitCounted& counted, QString* error);

// UnitYieldOf over the line server's sums (KeepsLineSummary), for a filter of days, model and
// station.
std::optional<TUnitYield> UnitYieldFromSums(QSqlDatabase& db, const TRunFilter& filter, QString* error);
