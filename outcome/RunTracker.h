#pragma once
// The run of the unit on the bench as the station follows it: key results as the unit reports
// them, the questions asked when the operator works a control and their answers, the EEPROM
// write and read-back, and the operator's own failures. Told the time, never reads a clock.
#include "data/Dat_unit.h"
#include "outcome/ModelSteps.h"
#include "outcome/Run.h"

#include <array>
#include <optional>

// The detail of a visual step whose control was worked while the link was down.
constexpr const char* NotSentDetail = "not sent: link down";

class TRunTracker {
  public:
    // A new run of model whose panel has keys in keyCells. keyResultsNow is the key table as
    // it stands: a cell already released counts only once it is reported again in this run.
    TRunTracker(TRun identity, int32_t model, const std::vector<int>& keyCells, const int32_t* keyResultsNow,
                const std::vector<TRunCounter>& countersNow, const QDateTime& now);

    const TRun& Run() const { return run; }
    int32_t Model() const { return model; }
    Verdict CurrentVerdict() const { return VerdictOf(run); }
    // True once any step has a result: a run worth keeping.
    bool HasResults() const;

    void SetSerialNumber(const QString& serial) { run.serialNumber = serial; }

    // The key table changed: released keys pass; a cleared cell takes its step back to untested
    // unless the operator failed it. A unit key that asks a question asks it when pressed.
    void KeyResultsChanged(const int32_t* keyResults, const QDateTime& now);

    // The operator worked a control of the panel; asks its question (again, if answered). With
    // the link down the unit did not get the command: nothing is asked, and the step says so.
    void ControlWorked(RunControl control, int detail = 0, bool linkUp = true);
    // Visual steps asked and not yet answered, in the order they were asked (indices into
    // Run().steps); asking an open question again keeps its place.
    std::vector<int> PendingQuestions() const;
    void Answer(int step, bool yes, const QDateTime& now);

    // The operator fails a step with a reason; it stays failed whatever the unit reports next.
    void MarkFailed(int step, const QString& reason, const QDateTime& now);

    void EepromWritten(const QString& text);
    void EepromReadRequested();
    // What the read showed. Judged only for a read asked in this run: passes when it equals
    // the text written in this run; without a write the step stays untested.
    void EepromReadBack(const QString& text, const QDateTime& now);

    // Ends the run: the end time and the counters' growth since the run started.
    void Finish(const std::vector<TRunCounter>& countersNow, const QDateTime& now);
    bool Finished() const { return run.ended.isValid(); }

  private:
    void SetResult(TRunStep& step, StepResult result, const QString& detail, const QDateTime& now);
    void Ask(const QString& name);

    TRun run;
    int32_t model;
    std::array<int32_t, KeyResultCells> lastSeen{};
    std::vector<uint32_t> asked; // when each was asked (a count), 0 while it is not
    uint32_t asks = 0;
    std::vector<bool> failedByOperator;
    std::vector<TRunCounter> countersAtStart;
    std::optional<QString> written;
    bool readPending = false;
};
