/*
 * Holds the test run of the unit on the jig from its start until it is saved or discarded, and
 * passes each test event to the run's tracker. A start builds a new tracker, events fill it, and a
 * save works on a finished copy that comes back through Saved. From then on events are ignored
 * until the next start or discard. Apart from the EEPROM write and read request, an accepted event
 * ends by calling the changed callback.
 */
#include "app/RunSession.h"

#include "app/ABO_Form.h"
#include "data/Dat_unit.h"
#include "app/FormsPanelView.h"
#include "records/StationRecords.h"
#include "outcome/LinkCounters.h"

#include <QDateTime>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace {
QDateTime Now() {
    return QDateTime::currentDateTime();
}
} // namespace

// An operator name in the settings wins; without one the login name is used, and if the account
// cannot be looked up the name stays empty.
TRun StationRunIdentity() {
    TRun run;
    run.operatorName = StationRecords().Settings().operatorName;
    if (run.operatorName.isEmpty())
        if (const passwd* user = getpwuid(getuid())) run.operatorName = QString::fromLocal8Bit(user->pw_name);
    run.station = QStringLiteral("%1:COM%2").arg(QSysInfo::machineHostName()).arg(ComPortNumber());
    run.stationVersion = QString::fromLatin1(StationVersion);
    return run;
}

std::vector<int> PanelKeyCells(int32_t model) {
    const std::vector<TKeyShape>* shapes = KeyShapesOf(model);
    std::vector<int> cells;
    if (shapes)
        for (const TKeyShape& key : *shapes)
            cells.push_back(key.cell);
    return cells;
}

// Major 2 with minor 5 reads "V2.05" for ModelLarch and "V2.5" for the other models.
QString UnitVersionText(int32_t model, int major, int minor) {
    return QString::asprintf(model == ModelLarch ? "V%d.%02d" : "V%d.%d", major, minor);
}

bool TRunSession::HasUnsavedResults() const {
    return tracker && !saved && tracker->HasResults();
}

void TRunSession::Changed() const {
    if (changed) changed();
}

void TRunSession::Start(int32_t model, const QString& unitVersion) {
    if (model == ModelNone) return;
    TRun run = identity ? identity() : TRun{};
    run.unitVersion = unitVersion;
    tracker.emplace(std::move(run), model, PanelKeyCells(model), Dat.KeyResults, LinkCountersNow(), Now());
    saved = false;
    Changed();
}

// Choosing the same model again keeps an unsaved run and its results; a different model, or a run
// already saved, goes on to Start.
void TRunSession::ModelChosen(int32_t model) {
    if (tracker && !saved && tracker->Model() == model) return;
    Start(model, QString());
}

void TRunSession::UnitIdentified(int32_t model, const QString& unitVersion) {
    if (model == ModelNone) return;
    // The notice has to come before Start, which replaces the tracker that run refers to.
    if (HasUnsavedResults() && notice) {
        const TRun& run = tracker->Run();
        notice(QStringLiteral("A unit announced itself: the run of the %1 before it (%2) was not saved.")
                   .arg(run.model, QString::fromLatin1(VerdictName(VerdictOf(run)))));
    }
    Start(model, unitVersion);
}

void TRunSession::Discard() {
    tracker.reset();
    saved = false;
    Changed();
}

void TRunSession::SetSerialNumber(const QString& serial) {
    if (!tracker || saved) return;
    tracker->SetSerialNumber(serial.trimmed());
    Changed();
}

void TRunSession::KeyResultsChanged() {
    if (!tracker || saved) return;
    tracker->KeyResultsChanged(Dat.KeyResults, Now());
    Changed();
}

void TRunSession::ControlWorked(RunControl control, int detail) {
    if (!tracker || saved) return;
    tracker->ControlWorked(control, detail);
    Changed();
}

void TRunSession::Answer(int step, bool yes) {
    if (!tracker || saved) return;
    tracker->Answer(step, yes, Now());
    Changed();
}

void TRunSession::MarkFailed(int step, const QString& reason) {
    if (!tracker || saved) return;
    tracker->MarkFailed(step, reason, Now());
    Changed();
}

void TRunSession::EepromWritten(const QString& text) {
    if (tracker && !saved) tracker->EepromWritten(text);
}

void TRunSession::EepromReadRequested() {
    if (tracker && !saved) tracker->EepromReadRequested();
}

void TRunSession::EepromReadBack(const QString& text) {
    if (!tracker || saved) return;
    tracker->EepromReadBack(text, Now());
    Changed();
}

// Only the copy is finished, so a save that is cancelled or fails leaves the live run open for
// more results.
std::optional<TRunTracker> TRunSession::FinishedCopy() const {
    if (!tracker) return std::nullopt;
    TRunTracker copy = *tracker;
    copy.Finish(LinkCountersNow(), Now());
    return copy;
}

void TRunSession::Saved(const TRunTracker& finished) {
    tracker = finished;
    saved = true;
    Changed();
}

TRunSession& StationRun() {
    static TRunSession session;
    return session;
}

void ResetStationRun() {
    // Discard runs while changed is still set, so its listener hears that the run is gone before
    // the callbacks are cleared.
    StationRun().Discard();
    StationRun().changed = {};
    StationRun().notice = {};
    StationRun().identity = {};
}
