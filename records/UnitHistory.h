#pragma once
// A unit's story as the records hold it, its status and what the line's retest policy says of a
// new run of it. A unit is its serial number: its runs of every model, its repairs, its scrap
// and whether it is a reference unit.
#include "records/RetestPolicy.h"
#include "records/UnitRecords.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct THistoryRun {
    QString runId;
    QDateTime started;
    QString station;
    QString model;
    QString verdict; // "PASS", "FAIL", "INCOMPLETE"
    QStringList failedSteps;
    TRunContext context;
};

struct TUnitHistory {
    QString serialNumber;
    std::vector<THistoryRun> runs; // oldest first
    std::vector<TRepair> repairs;  // oldest first
    std::optional<TScrap> scrap;
    bool referenceUnit = false;
};

// The unit's story in db; an older database (before repairs were kept) gives its runs alone.
std::optional<TUnitHistory> LoadUnitHistory(QSqlDatabase& db, const QString& serial, QString* error);

enum class UnitState { New, Passed, Failed, InRework, Repaired, Scrapped, Reference };

struct TUnitStatus {
    UnitState state = UnitState::New;
    int failsSinceRepair = 0; // FAIL runs since its last repair (INCOMPLETE runs are no failure)
    int repairs = 0;
    QString openRepairId; // a repair recorded after its last run: the next run retests it
};
TUnitStatus UnitStatusOf(const TUnitHistory& history, const TRetestPolicy& policy);
// "new", "passed", "failed 2 times", "in rework", "repaired", "scrapped", "reference".
QString UnitStatusText(const TUnitStatus& status);

// What the policy says of testing the unit now.
struct TScanDecision {
    enum Kind { Allowed, Warned, Refused } kind = Allowed;
    QString words; // why, for the run column; empty when allowed without a word
};
// referenceThisShift: whether the jig has had a passing reference run since the shift began
// (the policy asks for one when referenceEveryShift).
TScanDecision DecideAtScan(const TUnitHistory& history, const TRetestPolicy& policy, bool referenceThisShift);

// Whether station has a passed run of a reference unit since since.
std::optional<bool> ReferenceRunSince(QSqlDatabase& db, const QString& station, const QDateTime& since,
                                      QString* error);
