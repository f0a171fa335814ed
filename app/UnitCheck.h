#pragma once
// The unit's history at the scan, for the run column: once the serial number field holds a
// serial number of the line (a moment after the last keystroke, at once with Enter), the unit is
// looked up on the records' own thread, and the answer (its runs, repairs and status, and what
// the line's retest policy says of this run) is kept for the run panel and for Save. A unit the
// policy refuses cannot be saved as a test of it, unless a supervisor overrides (a name and a
// reason, recorded with the run).
#include "records/UnitLookup.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

class TUnitCheck : public QObject {
  public:
    explicit TUnitCheck(QObject* parent = nullptr);

    // The run's serial number as it stands now, the jig's station id for the reference run of
    // the shift, and whether the operator (or the scanner) ended it with Enter.
    void SerialChanged(const QString& serial, const QString& station, bool entered);
    // The answer for the serial number shown, once it is in.
    const TUnitLookup* Answer() const { return answer ? &*answer : nullptr; }
    bool Asking() const { return asking; }
    const QString& Serial() const { return serial; }

    // What a save of the run of serial must follow: the answer when it is for serial; else what
    // the bench's file knows, read now (the answer is still on its way, or was never asked).
    TUnitLookup ForSave(const QString& serialOfRun, const QString& station);
    // The supervisor's override of a refusal, for the serial number shown; cleared with it.
    void Override(const QString& by, const QString& reason);
    const QString& OverrideBy() const { return overrideBy; }
    const QString& OverrideReason() const { return overrideReason; }
    // What the run keeps of the look-up: its repair, the reference mark, the override, the status.
    TRunContext ContextFor(const TUnitLookup& found) const;

    // Called when an answer or an override changes what the run panel shows.
    std::function<void()> changed;

    // After the last keystroke, the look-up waits this long for more.
    static constexpr int SettleMs = 400;

  private:
    void Ask();
    void Changed();

    QTimer* settle;
    QString serial;
    QString station;
    std::optional<TUnitLookup> answer;
    bool asking = false;
    int asked = 0; // the look-up whose answer counts: older ones are dropped
    QString overrideBy;
    QString overrideReason;
};

// The run column's lines of the answer: the status and where it comes from, and what the
// policy says.
QString UnitHistoryText(const TUnitLookup& found);
// The unit's latest runs, repairs and scrap, newest first, one line each, at most `most` (and a
// line saying how many more there are).
QStringList UnitHistoryEvents(const TUnitLookup& found, int most);
