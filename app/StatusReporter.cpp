/*
 * Gathers the jig's station, link and run data into one status and hands it to the station
 * records. Two timers lead to the same Tell: a single-shot one started by a change and a repeating
 * one that runs regardless. The status is built when a timer fires, so it shows the state at that
 * moment, not at the change.
 */
#include "app/StatusReporter.h"

#include "app/ABO_Form.h"
#include "app/MainForm.h"
#include "app/StationJig.h"
#include "outcome/RunSession.h"
#include "records/StationRecords.h"

#include <QLabel>
#include <QTimer>

TStatusReporter::TStatusReporter(TStationJig& owner, QObject* parent)
    : QObject(parent), jig(owner), soon(new QTimer(this)), heartbeat(new QTimer(this)) {
    soon->setSingleShot(true);
    soon->setInterval(SettleMs);
    connect(soon, &QTimer::timeout, this, [this] { Tell(); });
    heartbeat->setInterval(HeartbeatMs);
    connect(heartbeat, &QTimer::timeout, this, [this] { Tell(); });
    heartbeat->start();
    soon->start();
}

void TStatusReporter::Changed() {
    // A running timer is not restarted: a steady stream of changes would otherwise put the status
    // off for as long as it lasted.
    if (!soon->isActive()) soon->start();
}

TStationStatus TStatusReporter::Now() const {
    TStationStatus status;
    status.station = StationRunIdentity(jig).station;
    status.stationVersion = QString::fromLatin1(StationVersion);
    if (jig.MF_Form_MainForm) status.linkState = jig.MF_Form_MainForm->MF_Label_LinkState->text();
    if (const TRunTracker* run = jig.Run.Current()) {
        const TRun& r = run->Run();
        status.model = r.model;
        status.serialNumber = r.serialNumber;
        status.runId = r.id;
        status.stepsTotal = static_cast<int>(r.steps.size());
        // Steps with any other result count only in the total: of 10 steps with 6 passed and 1
        // failed, 3 are neither.
        for (const TRunStep& step : r.steps) {
            status.stepsPassed += step.result == StepResult::Passed;
            status.stepsFailed += step.result == StepResult::Failed;
        }
        status.verdict = QString::fromLatin1(VerdictName(run->CurrentVerdict()));
        status.saved = jig.Run.IsSaved();
    }
    return status;
}

void TStatusReporter::Tell() {
    StationRecords().TellStatus(Now());
}
