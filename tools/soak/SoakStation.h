#pragma once
// The real station, offscreen, in a scratch working directory whose COM0..COM9 all point at
// devices that do not exist (so nothing can reach a real /dev/ttyS*), against the unit
// simulator as a child process that makes its own COMN link there. Counts the beeps (full link
// resets the operator hears) and the lost-port notices, and reads the process's memory and CPU.
#include "UnitSimProcess.h"
#include "app/StationBridge.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

class TStationJig;

// What the operator is told while the station runs: the beeps (full link resets and lost
// messages), the lost-message notices and the lost-port notices; and the bytes of the trace lines
// the station hands to its monitor.
struct BridgeCounts {
    // Called as a loss is told, before its beep.
    std::function<void()> onMessageLost;
    uint64_t beeps = 0;
    uint64_t lostNotices = 0;
    uint64_t portLostNotices = 0;
    uint64_t traceBytes = 0;
};

// The trace log keeps no more of a line than this (255 bytes of three characters, the gap and
// its marker).
constexpr size_t TraceLineKeptBytes = 3 * 255 + 7;

// The station's upward calls of a jig, counted into counts; the beep is counted, not sounded.
class CountingBridge : public StationBridge {
  public:
    CountingBridge(TStationJig& jig, BridgeCounts& counts) : StationBridge(jig), counts(counts) {}
    void Beep() override { ++counts.beeps; }
    void MonitorAddTraceLine(const char* line, bool sent) override {
        counts.traceBytes += std::min(std::strlen(line), TraceLineKeptBytes);
        StationBridge::MonitorAddTraceLine(line, sent);
    }
    void SerialPortLost(const char* what) override {
        ++counts.portLostNotices;
        StationBridge::SerialPortLost(what);
    }
    void MessageLost(const char* what) override {
        if (counts.onMessageLost) counts.onMessageLost();
        ++counts.lostNotices;
        StationBridge::MessageLost(what);
    }

  private:
    BridgeCounts& counts;
};

class SoakStation : public QObject {
    Q_OBJECT
  public:
    // Makes the scratch directory and enters it; the station does not exist yet.
    SoakStation();
    ~SoakStation() override;

    // Starts the simulator with its link named link (COM1 unless given) and waits for READY.
    bool StartSimulator(const QStringList& args, const QString& link = QStringLiteral("COM1"));
    // Kills the simulator at once (SIGKILL), as a cable pulled out: its pty master closes.
    void KillSimulator();
    void StopSimulator();
    // A command line to the simulator.
    void Send(const QString& command);
    // Called, from the event loop, for every line the simulator prints once it is ready.
    std::function<void(const QString&)> onLine;
    // Points COM<number> at target (replacing the dangling link that is there).
    void Link(int number, const QString& target);
    QString Path(const QString& name) const { return dir.filePath(name); }
    // The simulator's pty, from its READY line.
    const QString& SimulatorDevice() const { return simulatorDevice; }
    // Presses and releases key on the unit and waits for both echoes to reach it.
    bool KeyRoundTrip(int key, int timeoutMs = 8000);

    // CreateStation with every message box recorded, and the counting bridge installed.
    void CreateStation();
    void DestroyStation();
    // The station's jig, from CreateStation to DestroyStation.
    TStationJig& Jig() const { return *jig; }
    // Start, as the operator presses it; then waits until the link is established and the
    // unit's identity has selected a model.
    bool StartAndWaitForLink(int timeoutMs = 15000);
    QString LinkText() const;

    BridgeCounts bridge;
    QStringList messageBoxes;

    static uint64_t ResidentKiB();
    // User plus system CPU time of this process, in microseconds.
    static uint64_t CpuMicroseconds();

  private:
    // Hands the lines read since the last call to onLine; the simulator keeps none of them.
    void DeliverLines();

    QTemporaryDir dir;
    QString previousDir;
    std::unique_ptr<UnitSimProcess> sim;
    // Reads the simulator's output whenever some is waiting, while the event loop runs.
    std::unique_ptr<QSocketNotifier> simOutput;
    QString simulatorDevice;
    TStationJig* jig = nullptr;
    // Installed in the jig in place of its own bridge while the station exists.
    std::unique_ptr<CountingBridge> countingBridge;
};
// Runs the event loop for ms milliseconds, doing nothing else.
void RunFor(int ms);
