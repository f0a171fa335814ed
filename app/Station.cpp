#include "app/Station.h"

#include "app/Bench.h"
#include "app/StationJig.h"
#include "platform/MessageBoxes.h"
#include "platform/SingleInstanceLock.h"
#include "platform/VelmarApplication.h"
#include "records/StationRecords.h"

#include <QApplication>

#include <memory>

const char* const AlreadyRunningMessage = "Application Already Running";
const char* const LockUnusableNote =
    "\nThe station starts without it, so it cannot tell whether another copy runs.";

namespace {
// The jigs of the bench: the first is the station as it starts, bound to the port the settings
// file keeps.
std::unique_ptr<TBench> bench;
} // namespace

TStationJig& CreateStation() {
    bench = std::make_unique<TBench>();
    return bench->Open();
}

TBench* StationBench() {
    return bench.get();
}

void DestroyStation() {
    bench.reset();
    ResetStationRecords();
}

int RunStation() {
    SingleInstanceLock lock(QString::fromLatin1(SingleInstanceName));
    switch (lock.TryAcquire()) {
    case SingleInstanceLock::Outcome::Acquired: break;
    case SingleInstanceLock::Outcome::HeldByAnotherCopy:
        ShowMessageBox(MessageKind::Plain, QString::fromLatin1(ApplicationTitle),
                       QString::fromLatin1(AlreadyRunningMessage));
        return 0;
    case SingleInstanceLock::Outcome::PlaceUnusable:
        // Nobody holds a lock that cannot be made: the station runs, and the operator learns
        // what to mend. A second copy still cannot take the port that this one has open.
        ShowMessageBox(MessageKind::Error, QString::fromLatin1(ApplicationTitle),
                       lock.Problem() + QString::fromLatin1(LockUnusableNote));
        break;
    }
    try {
        CreateStation();
        QApplication::exec();
    } catch (...) {
        ReportException(std::current_exception());
    }
    DestroyStation();
    lock.Release();
    return 0;
}
