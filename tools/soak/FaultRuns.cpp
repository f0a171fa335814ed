/*
 * Runs two faults against a real station and a simulator and returns what was measured. Each run
 * first proves the link with a key round trip, takes its baselines, causes the fault, and then
 * checks that link and key work again. Counters are reported as differences from those baselines
 * where set-up could have moved them. A step that cannot be run ends the run early with error set
 * and the remaining fields as they stood.
 */
#include "FaultRuns.h"

#include "NoiseRelay.h"
#include "SoakStation.h"
#include "WaitFor.h"
#include "app/StationJig.h"
#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "data/Dat_unit.h"

#include <QElapsedTimer>
#include <QtGlobal>

#include <atomic>
#include <memory>

namespace {
// Every warning the station prints, counted (and still printed).
std::atomic<uint64_t> warningCount{0};
// Set by CountWarnings and read by CountingHandler, which passes each message on to it.
QtMessageHandler previousHandler = nullptr;
void CountingHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg || type == QtCriticalMsg) ++warningCount;
    if (previousHandler) previousHandler(type, context, text);
}

// Only one may exist at a time: a second would store CountingHandler as its own predecessor, and
// the handler would then call itself without end.
class CountWarnings {
  public:
    CountWarnings() { previousHandler = qInstallMessageHandler(CountingHandler); }
    ~CountWarnings() { qInstallMessageHandler(previousHandler); }
};

constexpr int BirchKeyHook = 22;
const QStringList BirchUnit{"--model", "birch"};
} // namespace

PulledCableResult RunPulledCable(int cpuWindowMs) {
    PulledCableResult r;
    // Declared before the station, so it is destroyed after it and the handler stays in place
    // while the station is torn down.
    CountWarnings counting;
    SoakStation station;
    if (!station.StartSimulator(BirchUnit)) return r.error = "the simulator did not start", r;
    station.CreateStation();
    TStationJig& jig = station.Jig();
    if (!station.StartAndWaitForLink()) return r.error = "no link before the pull", r;
    if (!station.KeyRoundTrip(BirchKeyHook)) return r.error = "no key echo before the pull", r;

    // Taken once link and key have worked, so warnings and boxes from the set-up are not charged
    // to the pull.
    const uint64_t warningsBefore = warningCount;
    const qsizetype boxesBefore = station.messageBoxes.size();
    // COM1 stops naming the simulator's pty before it goes: its number is free once closed, and
    // the station's attempts to open COM1 again must not reach another program's pty.
    station.Link(1, station.Path(QStringLiteral("unplugged")));
    station.KillSimulator();
    // Both waits, up to 5 s each, come before the CPU window, which is meant to show the station
    // at rest after the loss. If the second runs out, that shows in r.notices.
    r.portClosed = WaitFor([&jig] { return !SerialPortIsOpen(jig); }, 5000);
    WaitFor([&] { return station.bridge.portLostNotices > 0; }, 5000);

    const uint64_t cpuBefore = SoakStation::CpuMicroseconds();
    QElapsedTimer wall;
    wall.start();
    RunFor(cpuWindowMs);
    r.cpuWindowMs = static_cast<int>(wall.elapsed());
    // Microseconds over milliseconds, hence the 1000: 50000 us of CPU in a window of 2000 ms is
    // 2.5%. The measured window is used, since RunFor may take longer than asked.
    r.cpuPercent = 100.0 * static_cast<double>(SoakStation::CpuMicroseconds() - cpuBefore) /
                   (1000.0 * static_cast<double>(r.cpuWindowMs));
    r.notices = station.bridge.portLostNotices;
    // Read before the simulator starts again, so that nothing the restart prints is counted.
    r.warnings = warningCount - warningsBefore;
    r.messageBoxes = static_cast<uint64_t>(station.messageBoxes.size() - boxesBefore);

    if (!station.StartSimulator(BirchUnit)) return r.error = "the simulator did not start again", r;
    r.linkBack = station.StartAndWaitForLink();
    r.keyAfter = r.linkBack && station.KeyRoundTrip(BirchKeyHook);
    return r;
}

LineNoiseResult RunLineNoise(int noiseSeconds) {
    LineNoiseResult r;
    SoakStation station;
    // The simulator on COM2; the station's COM1 is our relay's pty in front of it.
    if (!station.StartSimulator(BirchUnit, QStringLiteral("COM2"))) return r.error = "no simulator", r;
    std::unique_ptr<NoiseRelay> relay;
    try {
        relay = std::make_unique<NoiseRelay>(station.SimulatorDevice().toStdString());
    } catch (const std::exception& e) {
        return r.error = e.what(), r;
    }
    station.Link(1, QString::fromStdString(relay->StationDevice()));
    station.CreateStation();
    TStationJig& jig = station.Jig();
    if (!station.StartAndWaitForLink()) return r.error = "no link before the noise", r;
    if (!station.KeyRoundTrip(BirchKeyHook)) return r.error = "no key echo before the noise", r;
    r.residentKiB.push_back(SoakStation::ResidentKiB());
    const uint64_t beepsBefore = station.bridge.beeps;
    // A copy, not a reference: the station goes on counting in Stats, and the differences below
    // need the old values.
    const TComLvl00Stats before = jig.ComLvl00.Stats;

    relay->SetNoise(true);
    QElapsedTimer clock;
    clock.start();
    uint64_t turns = 0;
    while (clock.elapsed() < noiseSeconds * 1000) {
        // Waits to the next multiple of 5 s, so the samples do not drift: at 12300 ms it runs for
        // 2700 ms. The noise may therefore outlast noiseSeconds (12 ends near 15 s), which is why
        // r.seconds is measured.
        RunFor(5000 - static_cast<int>(clock.elapsed() % 5000));
        ++turns;
        r.residentKiB.push_back(SoakStation::ResidentKiB());
    }
    relay->SetNoise(false);
    r.seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    r.noiseBytes = relay->NoiseBytes();
    r.stillRunning = turns > 0 && SerialPortIsOpen(jig);

    QElapsedTimer recovery;
    recovery.start();
    // The link either stayed up or comes back by itself through its retries and a full reset.
    r.linkBack = WaitFor([&] { return station.LinkText() == LinkTextEstablished; }, 30000) &&
                 station.KeyRoundTrip(BirchKeyHook, 15000);
    // linkBack already includes the key's round trip here, unlike in RunPulledCable, so the two
    // are equal. The recovery time covers that round trip too, and on failure the time spent
    // waiting.
    r.keyAfter = r.linkBack;
    r.recoverySeconds = static_cast<double>(recovery.elapsed()) / 1000.0;
    r.residentKiB.push_back(SoakStation::ResidentKiB());
    r.beeps = station.bridge.beeps - beepsBefore;
    r.badFrameCheck = jig.ComLvl00.Stats.BadFrameCheck - before.BadFrameCheck;
    r.badAfterDle = jig.ComLvl00.Stats.BadByteAfterDle - before.BadByteAfterDle;
    r.overlong = jig.ComLvl00.Stats.OverlongFrame - before.OverlongFrame;
    r.ringFull = jig.ComLvl00.Stats.RingFull - before.RingFull;
    // Done by hand because locals go in reverse order, which would take the relay away before the
    // station. The figures read through jig have all been taken by now.
    station.DestroyStation();
    return r;
}
