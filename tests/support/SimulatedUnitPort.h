#pragma once
// A port component with the unit simulator's core on the other end of the line, on the fake
// clock: what the station writes goes to the simulated unit, and what the unit puts on the line
// comes back through the characters-available event. Everything the station writes is also
// recorded as by FakeSerialPort, so a test can read the station's side and ask the unit what it
// got and shows.
//
// The unit never answers inside the station's PutChar(): the station's bytes wait in the port
// until Pump() (a test's explicit step) or the port's own timer hands them over, and the unit's
// answers are fed from there, one round after the other, so an exchange runs as a loop and never
// nests. While the fake clock advances the line takes a millisecond: bytes written at t reach
// the unit at t + 1, and the unit's timers (repeats, keep-alives, delayed frames) fire on the
// same clock.
#include "FakeClock.h"
#include "FakeSerialPort.h"
#include "sim/Options.h"
#include "sim/Simulator.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class SimulatedUnitPort : public FakeSerialPort, private unitsim::SimulatorOutput {
  public:
    static constexpr uint64_t kLineDelayMs = 1;
    // An exchange that has not settled after this many rounds is left for the next step.
    static constexpr int kMaxRounds = 10000;

    explicit SimulatedUnitPort(FakeClock& clock, const unitsim::Options& options = {})
        : clock_(clock), timer_(clock), sim_(options, *this) {
        timer_.OnTimer = [this] { Pump(); };
    }
    SimulatedUnitPort(const SimulatedUnitPort&) = delete;
    SimulatedUnitPort& operator=(const SimulatedUnitPort&) = delete;

    void PutChar(uint8_t byte) override {
        FakeSerialPort::PutChar(byte);
        toUnit_.push_back(byte);
        if (!pumping_) Schedule();
    }

    // Hands what the station wrote to the unit at the current time, runs the unit's timers and
    // feeds its answers to the station, until neither side has anything more for the other.
    void Pump() {
        if (pumping_) return;
        pumping_ = true;
        sim_.Tick(clock_.now);
        for (int round = 0; round < kMaxRounds && (!toUnit_.empty() || !fromUnit_.empty()); ++round) {
            if (!toUnit_.empty()) {
                const std::vector<uint8_t> bytes = std::exchange(toUnit_, {});
                sim_.OnLineBytes(bytes.data(), bytes.size(), clock_.now);
            }
            if (!fromUnit_.empty()) {
                const std::vector<uint8_t> bytes = std::exchange(fromUnit_, {});
                if (IsOpen())
                    Feed(bytes);
                else
                    lostWhileClosed += bytes.size();
            }
        }
        pumping_ = false;
        Schedule();
    }

    // One line of the simulator's script ("press 5", "send 00 C1 00 00 00 02 05 00", "silent"),
    // run at the current time; its effects on the line are pumped at once.
    void Command(const std::string& line) {
        sim_.AddCommand(line, clock_.now);
        Pump();
    }

    unitsim::Simulator& Simulator() { return sim_; }
    const unitsim::UnitModel& Unit() const { return sim_.Unit(); }
    bool LinkUp() const { return sim_.LinkIsUp(); }
    // Everything the simulator printed, oldest first: "LINK UP", "RX 00 AD 00 00 00 01 07", ...
    const std::vector<std::string>& Printed() const { return printed_; }
    // The messages the unit took in from the station, oldest first, as hexadecimal text.
    std::vector<std::string> Received() const {
        std::vector<std::string> out;
        for (const std::string& line : printed_)
            if (line.rfind("RX ", 0) == 0) out.push_back(line.substr(3));
        return out;
    }

    // Bytes the unit sent while the station's port was closed; they never arrive.
    size_t lostWhileClosed = 0;

  private:
    void WriteLine(const unitsim::Bytes& bytes) override {
        fromUnit_.insert(fromUnit_.end(), bytes.begin(), bytes.end());
    }
    void Print(const std::string& line) override { printed_.push_back(line); }

    // Sets the port's timer to the earlier of the line delay (bytes waiting for the unit) and
    // the unit's own next deadline.
    void Schedule() {
        std::optional<uint64_t> due = sim_.NextDeadline();
        if (!toUnit_.empty() || !fromUnit_.empty())
            due = std::min(due.value_or(std::numeric_limits<uint64_t>::max()), clock_.now + kLineDelayMs);
        if (!due) {
            timer_.SetEnabled(false);
            return;
        }
        const uint64_t wait = *due > clock_.now ? *due - clock_.now : kLineDelayMs;
        timer_.SetInterval(
            static_cast<uint32_t>(std::min<uint64_t>(wait, std::numeric_limits<uint32_t>::max())));
        timer_.SetEnabled(true);
    }

    FakeClock& clock_;
    FakeTimer timer_;
    std::vector<uint8_t> toUnit_;
    std::vector<uint8_t> fromUnit_;
    std::vector<std::string> printed_;
    bool pumping_ = false;
    unitsim::Simulator sim_;
};

// A port maker for StackFixture that puts the simulated unit on the line.
inline std::function<std::unique_ptr<FakeSerialPort>(FakeClock&)>
SimulatedUnit(const unitsim::Options& options = {}) {
    return [options](FakeClock& clock) -> std::unique_ptr<FakeSerialPort> {
        return std::make_unique<SimulatedUnitPort>(clock, options);
    };
}
