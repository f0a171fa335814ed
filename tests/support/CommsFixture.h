#pragma once
// A jig whose serial data module runs over a fake port and fake clock, and a recorder of every
// call the stack makes up to the windows.
#include "FakeClock.h"
#include "FakeSerialPort.h"
#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "comms/LinkJig.h"
#include "comms/StationUpcalls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class RecordingUpcalls : public StationUpcalls {
  public:
    void MonitorAddTraceLine(const char* line, bool) override { traceLines.emplace_back(line); }
    void MonitorSetLinkText(const char* text) override { linkText = text; }
    void Beep() override { ++beeps; }
    void MessageLost(const char* what) override { lost.emplace_back(what); }
    void ShowWrongComPortMessage() override { ++wrongComPortMessages; }

    std::vector<std::string> traceLines;
    std::string linkText;
    int beeps = 0;
    std::vector<std::string> lost;
    int wrongComPortMessages = 0;
};

// A fresh jig of the given kind (its program-start state) whose serial data module runs over a
// fake port and three fake timers on a fake clock, with a recorder of every call the stack makes
// up to the windows. The kind of jig says how much of the station is there: TLinkJig the frames
// and the link alone, TJig the whole stack with the decoders and the run.
template <typename Jig> class CommsFixtureOf {
  public:
    // Makes the port the module owns: the bare fake unless a test puts something on the line.
    using PortMaker = std::function<std::unique_ptr<FakeSerialPort>(FakeClock&)>;

    explicit CommsFixtureOf(const PortMaker& makePort = BareFake) {
        auto p = makePort(clock);
        auto t0 = std::make_unique<FakeTimer>(clock);
        auto t1 = std::make_unique<FakeTimer>(clock);
        auto t2 = std::make_unique<FakeTimer>(clock);
        port = p.get();
        timers[0] = t0.get();
        timers[1] = t1.get();
        timers[2] = t2.get();
        jig.MakeSerialModule(std::move(p), std::move(t0), std::move(t1), std::move(t2));
        jig.InstallUpcalls(&upcalls);
    }
    ~CommsFixtureOf() {
        jig.InstallUpcalls(nullptr);
        jig.COM_LVL0_Serial.reset();
    }
    CommsFixtureOf(const CommsFixtureOf&) = delete;
    CommsFixtureOf& operator=(const CommsFixtureOf&) = delete;

    FakeClock clock;
    RecordingUpcalls upcalls;
    Jig jig;
    FakeSerialPort* port = nullptr;
    FakeTimer* timers[3] = {};

  private:
    static std::unique_ptr<FakeSerialPort> BareFake(FakeClock&) { return std::make_unique<FakeSerialPort>(); }
};

// The frames and the link alone: nothing of the message layer is there.
using CommsFixture = CommsFixtureOf<TLinkJig>;

// "16 10 02" -> bytes
inline std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> out;
    int nibbles = 0;
    unsigned value = 0;
    for (char c : text) {
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        if (v < 0) continue;
        value = value * 16 + static_cast<unsigned>(v);
        if (++nibbles == 2) {
            out.push_back(static_cast<uint8_t>(value));
            nibbles = 0;
            value = 0;
        }
    }
    return out;
}

inline std::string HexString(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) s += ' ';
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}
