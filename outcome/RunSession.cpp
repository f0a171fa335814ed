/*
 * Follows the run on one jig: decoder events and operator actions arrive here and are handed to
 * the TRunTracker, and the changed callback then tells the display of new results. A saved run
 * takes no more input until Start or Discard replaces it. Saving takes two calls: FinishedCopy
 * gives an ended copy to store, and Saved puts that copy in the live run's place once it is
 * stored.
 */
#include "outcome/RunSession.h"

#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "decoders/DecoderJig.h"
#include "decoders/ModelKeys.h"
#include "decoders/Models.h"
#include "outcome/LinkCounters.h"

#include <QDateTime>

namespace {
QDateTime Now() {
    return QDateTime::currentDateTime();
}
} // namespace

// The row's format must take exactly two ints; without a row, 2 and 3 give "V2.3".
QString UnitVersionText(int32_t model, int major, int minor) {
    const TModel* row = ModelOf(model);
    return QString::asprintf(row ? row->versionFormat : "V%d.%d", major, minor);
}

TRunSession::TRunSession(TDecoderJig& owner) : jig(owner) {}

bool TRunSession::HasUnsavedResults() const {
    return tracker && !saved && tracker->HasResults();
}

void TRunSession::Changed() const {
    if (changed) changed();
}

void TRunSession::Start(int32_t model, const QString& unitVersion) {
    // ModelNone leaves the present run as it is.
    if (model == ModelNone) return;
    TRun run = identity ? identity() : TRun{};
    run.unitVersion = unitVersion;
    const std::span<const int> cells = ModelKeyCells(model);
    // The key table and link counters are passed as they stand now, so that the run counts only
    // what changes after its start.
    tracker.emplace(std::move(run), model, std::vector<int>(cells.begin(), cells.end()), jig.Dat.KeyResults,
                    LinkCountersNow(jig), Now());
    saved = false;
    Changed();
}

void TRunSession::ModelChosen(int32_t model) {
    // Picking the same model again keeps an unsaved run and its results; after a save it starts a
    // new one.
    if (tracker && !saved && tracker->Model() == model) return;
    Start(model, QString());
}

void TRunSession::UnitIdentified(int32_t model, const QString& unitVersion) {
    if (model == ModelNone) return;
    if (unitChanged) unitChanged();
    // Must come before Start, which replaces the tracker that the notice describes.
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

void TRunSession::UnitIdentified(int32_t model, int major, int minor) {
    UnitIdentified(model, UnitVersionText(model, major, minor));
}

// The length comes from the view, so the text needs no terminator, and Latin-1 turns each byte
// into one character.
void TRunSession::MemoryReadBack(std::string_view text) {
    EepromReadBack(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void TRunSession::SetSerialNumber(const QString& serial) {
    if (!tracker || saved) return;
    tracker->SetSerialNumber(serial.trimmed());
    Changed();
}

void TRunSession::KeyResultsChanged() {
    if (!tracker || saved) return;
    tracker->KeyResultsChanged(jig.Dat.KeyResults, Now());
    Changed();
}

void TRunSession::ControlWorked(RunControl control, int detail) {
    if (!tracker || saved) return;
    // An established link state counts only while the port is open too. The tracker is called even
    // when the link is down, because it then notes on the step that the command was not sent.
    const bool linkUp = jig.ComLvl1.LinkState == LinkEstablished && SerialPortIsOpen(jig);
    tracker->ControlWorked(control, detail, linkUp);
    if (!linkUp && notice)
        notice(QStringLiteral(
            "The link to the unit is down: the command did not reach it, and nothing is asked."));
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
    // No step's result changes yet, so changed is not called; the result comes with
    // EepromReadBack.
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

std::optional<TRunTracker> TRunSession::FinishedCopy() const {
    if (!tracker) return std::nullopt;
    // Finishing a copy leaves the live run open: if the save fails, testing can go on and a later
    // copy takes the later counters and end time.
    TRunTracker copy = *tracker;
    copy.Finish(LinkCountersNow(jig), Now());
    return copy;
}

void TRunSession::Saved(const TRunTracker& finished) {
    tracker = finished;
    saved = true;
    Changed();
}
