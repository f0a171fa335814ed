#pragma once
// One unit's test run: who tested which unit where and when, every step the unit's model needs
// with its result, the link's counters of the run, and the verdict over the steps.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

enum class StepKind { Key, Visual, Eeprom };
enum class StepResult { Untested, Passed, Failed };
enum class Verdict { Pass, Fail, Incomplete };

struct TRunStep {
    QString name; // unique within the run, e.g. "Key 5", "Red LED", "EEPROM"
    StepKind kind = StepKind::Key;
    QString question; // what the operator is asked for a visual step; empty otherwise
    int cell = -1;    // the key's cell of the key results, for a key step
    StepResult result = StepResult::Untested;
    QString detail; // the value read back, the operator's reason for a failure
    QDateTime at;   // when the result was set
};

struct TRunCounter {
    QString name;
    int64_t value = 0;
};

// What the line knew of the unit when its run was made, kept with the run and none of it in the
// verdict: the repair the run retests, whether the unit is one of the line's reference units, a
// supervisor's override of the retest policy (a name and a reason, recorded, not authenticated),
// and the unit's status at the scan ("failed 2 times", "repaired" ...).
struct TRunContext {
    QString repairId;
    bool referenceUnit = false;
    QString overrideBy;
    QString overrideReason;
    QString unitStatus;
    bool Empty() const {
        return repairId.isEmpty() && !referenceUnit && overrideBy.isEmpty() && overrideReason.isEmpty() &&
               unitStatus.isEmpty();
    }
};

struct TRun {
    QString id; // unique over every bench and every day: the key of the run in both databases
    QString serialNumber;
    QString operatorName;
    QString station; // host name and port, e.g. "bench-3:COM1"
    QString stationVersion;
    QString model;       // "Aspen", "Birch", "Cedar" or "Larch"
    QString unitVersion; // as the unit reported it; empty when the run was started by hand
    QDateTime started;
    QDateTime ended; // invalid until the run ends
    std::vector<TRunStep> steps;
    std::vector<TRunCounter> counters;
    TRunContext context;
};

// PASS when every step passed, FAIL when any failed, INCOMPLETE otherwise (and with no steps).
Verdict VerdictOf(const TRun& run);

const char* VerdictName(Verdict verdict);      // "PASS", "FAIL", "INCOMPLETE"
const char* StepResultName(StepResult result); // "passed", "failed", "untested"
const char* StepKindName(StepKind kind);       // "key", "visual", "eeprom"
// The inverse of the two above; false for a name that is none of them.
bool StepResultFromName(const QString& name, StepResult* result);
bool StepKindFromName(const QString& name, StepKind* kind);

// ISO 8601 with the offset from UTC, e.g. "2026-12-22T08:15:02+01:00"; empty for an invalid time.
QString RunTimeText(const QDateTime& when);
// The inverse: an invalid time for empty text.
QDateTime RunTimeFromText(const QString& text);

// The keys seen working in a run: its key steps that passed. The one count the coverage label,
// the run panel and every record show.
int KeysSeenWorking(const TRun& run);
int KeyStepCount(const TRun& run);

// A new unique run id.
QString NewRunId();

// The step of that name, or nullptr.
TRunStep* FindStep(TRun& run, const QString& name);
const TRunStep* FindStep(const TRun& run, const QString& name);
