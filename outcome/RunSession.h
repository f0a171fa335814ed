#pragma once
// The run of the unit on the bench, as the station follows it: started when a unit identifies
// itself or when the operator picks a model by hand, fed by the key table, the panels' controls
// and the EEPROM test, and ended when it is saved, discarded or the next unit identifies itself.
// The run panel shows it and repaints whenever it changes.
#include "decoders/RunEvents.h"
#include "outcome/RunTracker.h"

#include <functional>
#include <optional>

struct TDecoderJig;

// The run of one jig: reads the jig's key table and link counters, and hears the jig's decoders
// through the run events whether or not a window is there.
class TRunSession : public RunEvents {
  public:
    explicit TRunSession(TDecoderJig& owner);

    // The run under way or just saved; nullptr before the first run.
    const TRunTracker* Current() const { return tracker ? &*tracker : nullptr; }
    // A run with results that has not been saved: leaving it loses them.
    bool HasUnsavedResults() const;
    int32_t Model() const { return tracker ? tracker->Model() : ModelNone; }

    // A new run of model; an unsaved run before it is discarded.
    void Start(int32_t model, const QString& unitVersion);
    // The operator picked model by hand: a new run unless one of that model is under way.
    void ModelChosen(int32_t model);
    void UnitIdentified(int32_t model, const QString& unitVersion);
    void Discard();

    void SetSerialNumber(const QString& serial);
    // What the jig's decoders tell.
    void KeyResultsChanged() override;
    void UnitIdentified(int32_t model, int major, int minor) override;
    void MemoryReadBack(std::string_view text) override;
    void ControlWorked(RunControl control, int detail = 0);
    void Answer(int step, bool yes);
    void MarkFailed(int step, const QString& reason);
    void EepromWritten(const QString& text);
    void EepromReadRequested();
    void EepromReadBack(const QString& text);

    // The run as it would be saved now: ended, with its counters.
    std::optional<TRunTracker> FinishedCopy() const;
    // finished (a FinishedCopy) was saved: the run is over, and stays on screen until the next.
    void Saved(const TRunTracker& finished);
    bool IsSaved() const { return saved; }

    // Called after every change, for the run panel.
    std::function<void()> changed;
    // Another unit is on the jig (it announced itself): the panels show their controls as at
    // program start.
    std::function<void()> unitChanged;
    // Tells the operator something about the runs (the status bar).
    std::function<void(const QString&)> notice;
    // Where the run's station id and operator come from; tests set their own.
    std::function<TRun()> identity;

  private:
    void Changed() const;

    TDecoderJig& jig;
    std::optional<TRunTracker> tracker;
    bool saved = false;
};

// The version as the model's row formats it: "V2.03" for the Larch, "V2.3" for the others.
QString UnitVersionText(int32_t model, int major, int minor);
