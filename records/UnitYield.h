#pragma once
// The line's yields, alike over a bench's file and the line's server, for velmar-records and the
// line's web view (nothing here prints). Per model, day and station: the runs by verdict with the
// report yield (PASS over PASS and FAIL, the station's own figure), and the units with their
// first-pass, second-pass and final yields; and the retests per station and per step, with how
// often a failed unit passed its next run without a repair (a flaky jig or test).
//
// A unit is its serial number and model. The period is the filter's days; its station, serial
// number and model choose the runs in it (the filter's verdict is no filter of a yield). A unit
// counts under the model, day and station of its first run in the period; what it did before
// the period counts (a retest in the period is no first pass), what it did after the period's
// last day does not. The runs of reference units (the run's context says so, or the serial is
// one of the line's reference units) are in none of the figures: they are counted apart.
#include "records/RecordQueries.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

struct TYieldCounts {
    int runs = 0; // runs in the period, by verdict:
    int passed = 0;
    int failed = 0;
    int incomplete = 0;
    // Units with a PASS or FAIL run in the period, and of them those whose first PASS or FAIL run
    // passed, whose first two held a pass, and whose latest up to the period's end passed.
    int units = 0;
    int firstPass = 0;
    int secondPass = 0;
    int finalPass = 0;
    // Units whose runs in the period are all INCOMPLETE: in no unit yield, counted here.
    int undecidedUnits = 0;
    std::vector<TStepFailures> mostFailed; // at most MostFailedSteps, most failed first
};

// A share in percent, none when there is nothing to share (whole is 0).
std::optional<double> SharePercent(int part, int whole);
inline std::optional<double> ReportYield(const TYieldCounts& c) {
    return SharePercent(c.passed, c.passed + c.failed);
}

struct TUnitYieldRow {
    QString model;
    QString day;
    QString station;
    TYieldCounts counts;
};

struct TUnitYield {
    std::vector<TUnitYieldRow> rows; // by model, day and station, text in the order of its bytes
    TYieldCounts total;
    int referenceRuns = 0; // reference units' runs in the period, in none of the figures
};

std::optional<TUnitYield> UnitYieldOf(QSqlDatabase& db, const TRunFilter& filter, QString* error);

// Of the FAIL runs in the period that the unit was tested again after (up to the period's end),
// those whose next PASS or FAIL run passed with no repair between: none recorded against a failed
// run of the unit from that fail up to that pass, none recorded in that time.
struct TStepRetests {
    QString model;
    QString step;
    int fails = 0; // such fails in which the step failed
    int passedWithoutRepair = 0;
};

struct TStationRetests {
    QString station; // empty for the line's total
    int runs = 0;    // runs in the period at the station
    int units = 0;   // units counted under the station (their first run in the period was there)
    int RetestLoad() const { return runs - units; }
    int retestedFails = 0;
    int passedWithoutRepair = 0;
    std::vector<TStepRetests> steps; // most such fails first
};

struct TRetests {
    std::vector<TStationRetests> stations; // in the order of the stations' bytes
    TStationRetests total;                 // its steps are the line's, over every station
    int referenceRuns = 0;
};

std::optional<TRetests> RetestsOf(QSqlDatabase& db, const TRunFilter& filter, QString* error);
