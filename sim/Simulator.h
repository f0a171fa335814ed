#pragma once
// The simulated unit as a whole, without any I/O of its own: line bytes come in through
// OnLineBytes(), commands through AddCommand(), the time through every call; frames for the line
// and lines for standard output leave through SimulatorOutput. The program around it (main.cpp)
// only moves bytes and waits until NextDeadline().
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "sim/FaultInjector.h"
#include "sim/HeadPeer.h"
#include "sim/LineReceiver.h"
#include "sim/LinkPeer.h"
#include "sim/Options.h"
#include "sim/UnitModel.h"

namespace unitsim {

class SimulatorOutput {
  public:
    virtual ~SimulatorOutput() = default;
    virtual void WriteLine(const Bytes& bytes) = 0;  // raw bytes for the serial line
    virtual void Print(const std::string& line) = 0; // one line of standard output, no newline
};

struct FaultCounts {
    unsigned txFrames = 0;
    unsigned txDropped = 0;
    unsigned txCorrupted = 0;
    unsigned txMuted = 0; // not sent while silent
    unsigned rxDropped = 0;
    unsigned rxCorrupted = 0;
    unsigned acksRepeated = 0; // acknowledges sent twice, keep-alives across a lost transfer
    unsigned restarts = 0;     // station transfers answered with a new set-up instead
};

class Simulator : private PeerEvents {
  public:
    Simulator(const Options& options, SimulatorOutput& output);

    void OnLineBytes(const uint8_t* data, size_t size, uint64_t now);
    // Runs the link timers, sends delayed frames and runs waiting commands.
    void Tick(uint64_t now);
    // Commands run in the order added; "wait" holds back those after it.
    void AddCommand(const std::string& line, uint64_t now);
    std::optional<uint64_t> NextDeadline() const;
    bool QuitRequested() const { return quit_; }
    bool CommandsPending() const { return !commands_.empty(); }

    const UnitModel& Unit() const { return unit_; }
    bool LinkIsUp() const;

  private:
    void Send(const Bytes& message) override;
    void SendOnce(const Bytes& message);
    // A station transfer lost on the line: with --dup-ack the unit's keep-alive may cross it.
    void MaybeCrossLostTransfer(const uint8_t* data, size_t size);
    void Deliver(const Bytes& message) override;
    void LinkUp() override;
    void LinkDown() override;
    void GaveUp(const Bytes& message) override;

    void RunCommands(uint64_t now);
    // Runs one command; false when it is a wait that has not ended.
    bool Execute(const std::string& line, uint64_t now);
    void Error(const std::string& text);
    void QueueReport(const Bytes& message);
    void FlushDelayed(uint64_t now);
    void ReceiveFrame(const uint8_t* data, size_t size);
    void PrintStats();
    bool Aspen() const { return options_.model == Model::Aspen; }

    Options options_;
    SimulatorOutput& output_;
    UnitModel unit_;
    FaultInjector faults_;
    LongFrameReceiver longReceiver_;
    HeadFrameReceiver headReceiver_;
    std::unique_ptr<LinkPeer> link_;
    std::unique_ptr<HeadPeer> head_;
    std::deque<std::pair<uint64_t, Bytes>> delayed_;
    std::deque<std::string> commands_;
    std::optional<uint64_t> waitUntil_;
    bool silent_ = false;
    bool quit_ = false;
    uint64_t now_ = 0;
    FaultCounts faultCounts_;
};

} // namespace unitsim
