#pragma once
// The line server's running sums for questions over months: per day, model and station the runs
// by verdict, the failed steps and the link counters; per unit where and when it was first
// tested, the days it spans and its first, second and latest decided verdicts. Kept by the
// server itself: a trigger adds each run when the transaction that stored it commits (its steps,
// counters and context are in by then), whoever stored it. A bench's file keeps no sums; its
// questions read the runs.
//
// Runs marked as a reference unit's in their context are out of the verdicts, the failed steps
// and the units (counted apart, all_runs - runs); the line's list of reference units changes
// after the fact, so the questions take its units' runs out when they ask.
#include "records/RunFilterSql.h"

#include <QSqlDatabase>
#include <QStringList>

// The statements that add the sums to the line's server: the tables, the functions that fill
// them (line_summary_rebuild() from every stored run, for an owner after loading runs with the
// trigger off) and the trigger.
const QStringList& LineSummaryMigration();

// Whether db is a line's server that keeps the sums and its role may read them. A role that may
// not (a view's role set up before the sums, not yet granted them) reads the runs instead: the
// same figures, slower.
bool KeepsLineSummary(QSqlDatabase& db);
// The tables of the sums, for a message that asks for their GRANT.
extern const char* const LineSummaryTables;
// Whether db is a line's server that keeps the sums but its role may not read them.
bool LineSummaryDenied(QSqlDatabase& db);

// The terms of filter's days, model and station over a table of the sums aliased alias (or over
// runs: the columns are named alike).
TRunWhere LineSumsWhere(const TRunFilter& filter, const QString& alias);
