/*
 * Turns key values, panel controls, operator answers and EEPROM texts into the step results of one
 * run. asked and failedByOperator run parallel to run.steps, so an index means the same step in
 * all three, and steps must not be added or reordered after construction. Controls and key presses
 * raise questions through Ask, which Answer settles; key releases and EEPROM read-backs set
 * results directly. Once the run is finished, further input is ignored.
 */
#include "outcome/RunTracker.h"

#include "data/Dat_unit.h"

#include <algorithm>

namespace {
// Pressed raises the questions tied to a key, Released passes the key's step, and 0 sets the step
// back to untested.
constexpr int32_t Pressed = 1;
constexpr int32_t Released = 2;
} // namespace

TRunTracker::TRunTracker(TRun identity, int32_t unitModel, const std::vector<int>& keyCells,
                         const int32_t* keyResultsNow, const std::vector<TRunCounter>& countersNow,
                         const QDateTime& now)
    : run(std::move(identity)), model(unitModel), countersAtStart(countersNow) {
    // An id that came with the identity is kept.
    if (run.id.isEmpty()) run.id = NewRunId();
    run.model = ModelName(model);
    run.started = now;
    run.steps = StepsForModel(model, keyCells);
    asked.assign(run.steps.size(), 0);
    failedByOperator.assign(run.steps.size(), false);
    // The values at the start are the baseline: a cell already at Released does not pass its step
    // until it changes and reaches Released again.
    for (int cell = 0; cell < KeyResultCells; ++cell)
        lastSeen[static_cast<size_t>(cell)] = keyResultsNow[cell];
    // These questions wait for no control and are open from the start. Ask needs the steps and
    // asked to be set up first.
    for (const TVisualStepDef& def : VisualStepsOf(model))
        if (def.control == RunControl::RunStart) Ask(QString::fromLatin1(def.name));
}

// A step that only carries the not-sent note is still untested and does not count.
bool TRunTracker::HasResults() const {
    for (const TRunStep& step : run.steps)
        if (step.result != StepResult::Untested) return true;
    return false;
}

void TRunTracker::SetResult(TRunStep& step, StepResult result, const QString& detail, const QDateTime& now) {
    step.result = result;
    step.detail = detail;
    step.at = now;
}

void TRunTracker::Ask(const QString& name) {
    // The rising number records the order of asking, and a question still open keeps its first
    // place. If step 4 is asked and then step 2, step 4 has the lower number and PendingQuestions
    // lists 4 before 2.
    for (size_t i = 0; i < run.steps.size(); ++i)
        if (run.steps[i].name == name && asked[i] == 0) {
            asked[i] = ++asks;
            if (run.steps[i].detail == QLatin1String(NotSentDetail)) run.steps[i].detail.clear();
        }
}

void TRunTracker::KeyResultsChanged(const int32_t* keyResults, const QDateTime& now) {
    if (Finished()) return;
    for (int cell = 0; cell < KeyResultCells; ++cell) {
        const int32_t value = keyResults[cell];
        int32_t& seen = lastSeen[static_cast<size_t>(cell)];
        // Skipping unchanged cells keeps one key's event from rewriting the results and times of
        // the others.
        if (value == seen) continue;
        seen = value;
        for (size_t i = 0; i < run.steps.size(); ++i) {
            TRunStep& step = run.steps[i];
            // A step the operator marked as failed is not passed by a later release of the key.
            if (step.kind != StepKind::Key || step.cell != cell || failedByOperator[i]) continue;
            // Pressed alone leaves the result as it was: a cell going 0, 1, 2 stays untested at 1
            // and passes at 2, and a return to 0 takes the pass away.
            if (value == Released)
                SetResult(step, StepResult::Passed, {}, now);
            else if (value == 0)
                SetResult(step, StepResult::Untested, {}, now);
        }
        if (value == Pressed)
            for (const TVisualStepDef& def : VisualStepsOf(model))
                if (def.byKey && def.detail == cell) Ask(QString::fromLatin1(def.name));
    }
}

void TRunTracker::ControlWorked(RunControl control, int detail, bool linkUp) {
    if (Finished() || control == RunControl::None) return;
    for (const TVisualStepDef& def : VisualStepsOf(model)) {
        // Steps with byKey set are asked from KeyResultsChanged instead. The detail must match
        // too, so one control can serve several steps.
        if (def.byKey || def.control != control || def.detail != detail) continue;
        const QString name = QString::fromLatin1(def.name);
        if (linkUp) {
            Ask(name);
            continue;
        }
        // With the link down no question is raised, only a note left. It goes on untested steps
        // alone, so the detail of an earlier answer survives.
        if (TRunStep* step = FindStep(run, name); step && step->result == StepResult::Untested)
            step->detail = QString::fromLatin1(NotSentDetail);
    }
}

std::vector<int> TRunTracker::PendingQuestions() const {
    std::vector<int> pending;
    for (size_t i = 0; i < run.steps.size(); ++i)
        if (asked[i] != 0) pending.push_back(static_cast<int>(i));
    std::sort(pending.begin(), pending.end(),
              [this](int a, int b) { return asked[static_cast<size_t>(a)] < asked[static_cast<size_t>(b)]; });
    return pending;
}

void TRunTracker::Answer(int step, bool yes, const QDateTime& now) {
    if (Finished() || step < 0 || step >= static_cast<int>(run.steps.size())) return;
    const auto i = static_cast<size_t>(step);
    // Key and EEPROM steps cannot be answered, only marked as failed.
    if (run.steps[i].kind != StepKind::Visual) return;
    asked[i] = 0;
    // A new answer lifts an earlier MarkFailed, so a yes can still turn the step to passed.
    failedByOperator[i] = false;
    SetResult(run.steps[i], yes ? StepResult::Passed : StepResult::Failed,
              yes ? QString() : QStringLiteral("operator answered no"), now);
}

// Works on steps of any kind, and closes the step's question if one is open.
void TRunTracker::MarkFailed(int step, const QString& reason, const QDateTime& now) {
    if (Finished() || step < 0 || step >= static_cast<int>(run.steps.size())) return;
    const auto i = static_cast<size_t>(step);
    asked[i] = 0;
    failedByOperator[i] = true;
    // Whatever the caller let through, no record holds a control character.
    QString why = reason;
    // A tab in "bad\tkey" becomes a space; a reason of nothing but control characters trims to
    // empty and gets the standard text below.
    for (QChar& c : why)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char(' ');
    why = why.trimmed();
    SetResult(run.steps[i], StepResult::Failed,
              why.isEmpty() ? QStringLiteral("failed by the operator") : why, now);
}

void TRunTracker::EepromWritten(const QString& text) {
    if (!Finished()) written = text;
}

void TRunTracker::EepromReadRequested() {
    if (!Finished()) readPending = true;
}

void TRunTracker::EepromReadBack(const QString& text, const QDateTime& now) {
    // A read-back nobody asked for is ignored. The flag is cleared before the other checks, so
    // each request is used up by one read-back even when nothing had been written.
    if (Finished() || !readPending) return;
    readPending = false;
    TRunStep* step = FindStep(run, QString::fromLatin1(EepromStepName));
    if (!step || !written) return;
    // FindStep returns a pointer into run.steps, so the distance from its start is the index for
    // the parallel vectors.
    const auto i = static_cast<size_t>(step - run.steps.data());
    if (failedByOperator[i]) return;
    const bool same = text == *written;
    SetResult(*step, same ? StepResult::Passed : StepResult::Failed,
              same ? QStringLiteral("read back \"%1\"").arg(text)
                   : QStringLiteral("wrote \"%1\", read back \"%2\"").arg(*written, text),
              now);
}

// Acts once: a second call changes neither the end time nor the counters.
void TRunTracker::Finish(const std::vector<TRunCounter>& countersNow, const QDateTime& now) {
    if (Finished()) return;
    run.ended = now;
    run.counters.clear();
    for (const TRunCounter& counter : countersNow) {
        // A counter that was not there at the start counts from zero.
        int64_t atStart = 0;
        for (const TRunCounter& start : countersAtStart)
            if (start.name == counter.name) atStart = start.value;
        // A counter replaced whole (link state reset) starts again from zero.
        const int64_t grown = counter.value >= atStart ? counter.value - atStart : counter.value;
        run.counters.push_back({counter.name, grown});
    }
}
