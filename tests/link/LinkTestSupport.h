#pragma once
// Support for the link tests: a recorder of the decoder calls, a scripted unit under test that
// speaks the line on its own (its frame check is bitwise, not the station's table), and a
// fixture that starts the link the way the Start button does.
#include "StackFixture.h"
#include "comms/Com_lvl1.h"
#include "messages/Com_lvl2.h"
#include "panels/SelectedModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct DecoderCall {
    std::string name;
    int offset = 0;             // where in MsgRxBuffer the decoder's pointer pointed
    std::vector<uint8_t> bytes; // from there to the end of the frame in MsgRxBuffer
};

class LinkUpcalls : public RecordingUpcalls {
  public:
    // Records the decoder calls of the dispatch while it lives.
    LinkUpcalls() {
        current = this;
        MsgInstallDecoders(&table);
    }
    ~LinkUpcalls() override {
        MsgInstallDecoders(nullptr);
        current = nullptr;
    }
    LinkUpcalls(const LinkUpcalls&) = delete;
    LinkUpcalls& operator=(const LinkUpcalls&) = delete;

    std::vector<DecoderCall> decoderCalls;
    // Runs inside the decoder call, as a real decoder answering the unit would.
    std::function<void(const DecoderCall&)> onDecoder;

  private:
    void Record(const char* name, const uint8_t* p) {
        const uint8_t* rx = ComLvl2.MsgRxBuffer;
        const int offset = static_cast<int>(p - rx);
        const int end = rx[0] + 1;
        DecoderCall call{name, offset, {}};
        if (offset < end) call.bytes.assign(p, rx + end);
        decoderCalls.push_back(call);
        if (onDecoder) onDecoder(call);
    }
    template <const char* Name> static void Recorded(const uint8_t* p) { current->Record(Name, p); }

    static inline LinkUpcalls* current = nullptr;
    static constexpr char Volume[] = "Volume", Identity[] = "Identity", ReadResult[] = "ReadResult",
                          BirchKey[] = "BirchKey", CedarKey[] = "CedarKey", LarchKey[] = "LarchKey",
                          AspenKey[] = "AspenKey";
    static constexpr TMsgDecoders table = {Recorded<Volume>,   Recorded<Identity>, Recorded<ReadResult>,
                                           Recorded<BirchKey>, Recorded<CedarKey>, Recorded<LarchKey>,
                                           Recorded<AspenKey>};
};

// One frame the station wrote, decoded: 'L' long frame (data with doubling removed, check
// verified), 'H' head frame (message bytes without the checksum, checksum verified), '?' bytes
// that did not decode.
struct LineFrame {
    char kind = '?';
    std::vector<uint8_t> data;
    std::string Text() const { return std::string(1, kind) + " " + HexString(data); }
};

inline uint16_t PeerFrameCheck(const std::vector<uint8_t>& bytes) {
    uint16_t c = 0xFFFF;
    for (uint8_t b : bytes) {
        c ^= b;
        for (int i = 0; i < 8; ++i)
            c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
    }
    return static_cast<uint16_t>(c ^ 0xFFFF);
}

// The line bytes of a long frame carrying message.
inline std::vector<uint8_t> PeerLongFrame(const std::vector<uint8_t>& message) {
    std::vector<uint8_t> line = {0x16, 0x10, 0x02};
    for (uint8_t b : message) {
        line.push_back(b);
        if (b == 0x10) line.push_back(0x10);
    }
    std::vector<uint8_t> checked = message;
    checked.push_back(0x10);
    checked.push_back(0x03);
    const uint16_t c = PeerFrameCheck(checked);
    line.insert(line.end(), {0x10, 0x03, static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)});
    return line;
}

inline std::vector<uint8_t> PeerHeadDataFrame(uint8_t d1, uint8_t d2) {
    return {0x16, 0x10, 0x02, 0x05, d1, d2, static_cast<uint8_t>(0x16 + 0x10 + 0x02 + 0x05 + d1 + d2)};
}
inline std::vector<uint8_t> PeerHeadAck() {
    return {0x16, 0x10, 0x02, 0x06};
}

// Splits what the station wrote into frames. After SYN DLE STX a first byte 05 is a head data
// frame and 06 a head acknowledgement; anything else is a long frame.
inline std::vector<LineFrame> DecodeLine(const std::vector<uint8_t>& w) {
    std::vector<LineFrame> frames;
    size_t i = 0;
    while (i < w.size()) {
        LineFrame f;
        if (i + 3 >= w.size() || w[i] != 0x16 || w[i + 1] != 0x10 || w[i + 2] != 0x02) {
            f.data.assign(w.begin() + static_cast<long>(i), w.end());
            frames.push_back(f);
            break;
        }
        i += 3;
        if (w[i] == 0x06) {
            f.kind = 'H';
            f.data = {0x06};
            i += 1;
        } else if (w[i] == 0x05 && i + 3 < w.size()) {
            const uint8_t sum = static_cast<uint8_t>(0x16 + 0x10 + 0x02 + w[i] + w[i + 1] + w[i + 2]);
            f.kind = w[i + 3] == sum ? 'H' : '?';
            f.data.assign(w.begin() + static_cast<long>(i), w.begin() + static_cast<long>(i) + 3);
            i += 4;
        } else {
            std::vector<uint8_t> data;
            bool ended = false;
            while (i + 1 < w.size()) {
                if (w[i] == 0x10 && w[i + 1] == 0x10) {
                    data.push_back(0x10);
                    i += 2;
                } else if (w[i] == 0x10 && w[i + 1] == 0x03) {
                    i += 2;
                    ended = true;
                    break;
                } else {
                    data.push_back(w[i++]);
                }
            }
            std::vector<uint8_t> checked = data;
            checked.push_back(0x10);
            checked.push_back(0x03);
            const uint16_t c = PeerFrameCheck(checked);
            const bool good = ended && i + 1 < w.size() && w[i] == (c & 0xFF) && w[i + 1] == (c >> 8);
            i += 2;
            f.kind = good ? 'L' : '?';
            f.data = data;
        }
        frames.push_back(f);
    }
    return frames;
}

// A unit under test on the numbered link, as the station relies on it: it answers link
// requests with its own (lowering its parameters to the station's), grants credit once the
// station acknowledges the set-up, acknowledges every in-sequence transfer with credit, and
// numbers its own transfers from 1 after each set-up.
class ScriptedPeer {
  public:
    explicit ScriptedPeer(FakeSerialPort& p) : port(p) {}

    uint8_t param1 = 14;
    uint8_t param2 = 1;
    uint8_t credit = 1;
    bool answerTransfers = true;

    bool established = false;
    uint8_t nextExpected = 1; // next station transfer number
    uint8_t nextOwnSeq = 1;
    std::vector<std::vector<uint8_t>> received; // messages of the station's transfers
    std::vector<LineFrame> seen;                // every frame the station wrote

    // Answers what the station wrote until it has nothing more to say.
    void Pump(int rounds = 50) {
        for (int r = 0; r < rounds; ++r) {
            const std::vector<uint8_t> written = port.TakeWritten();
            if (written.empty()) return;
            for (const LineFrame& f : DecodeLine(written)) {
                seen.push_back(f);
                Answer(f);
            }
        }
    }

    // Sends one message of its own as the next numbered transfer.
    void SendTransfer(const std::vector<uint8_t>& message) {
        std::vector<uint8_t> t = {0x04, nextOwnSeq++, 0x01, 0x00};
        t.insert(t.end(), message.begin(), message.end());
        port.Feed(PeerLongFrame(t));
    }

  private:
    void Answer(const LineFrame& f) {
        if (f.kind != 'L' || f.data.empty()) return;
        const std::vector<uint8_t>& d = f.data;
        switch (d[0]) {
        case 0x01: // link request: set-up (again)
            established = false;
            if (d.size() >= 3) {
                param1 = std::min(param1, d[1]);
                param2 = std::min(param2, d[2]);
            }
            port.Feed(PeerLongFrame({0x01, param1, param2, 0x01}));
            break;
        case 0x02: // link acknowledge: the first one ends the set-up, and credit is granted
            if (!established) {
                established = true;
                nextExpected = 1;
                nextOwnSeq = 1;
                port.Feed(PeerLongFrame({0x02, 0x01, credit, 0x00}));
            }
            break;
        case 0x04: // link transfer
            if (!answerTransfers || d.size() < 4) break;
            if (d[1] == nextExpected) {
                received.emplace_back(d.begin() + 4, d.end());
                ++nextExpected;
            }
            port.Feed(PeerLongFrame({0x02, nextExpected, credit, 0x00}));
            break;
        default: break;
        }
    }

    FakeSerialPort& port;
};

// The stack over the fakes with the decoder recorder installed, started as the Start button
// starts it.
class LinkFixture {
  public:
    LinkFixture() { InstallUpcalls(&calls); }

    void Start(int32_t model = ModelLarch) {
        SetSelectedModel(model);
        ASSERT_TRUE(OpenSerialPort(ComPortNumber()));
        FullLinkReset();
    }

    // The frames the station wrote since the last call, as text ("L 01 0E 01 01", "H 06").
    std::vector<std::string> Sent() {
        std::vector<std::string> out;
        for (const LineFrame& f : DecodeLine(stack.port->TakeWritten()))
            out.push_back(f.Text());
        return out;
    }

    void FeedMessage(const std::string& hex) { stack.port->Feed(PeerLongFrame(Hex(hex))); }

    // Queues a message given as its bytes (the length byte is added).
    static bool Queue(const std::string& hex) {
        std::vector<uint8_t> m = Hex(hex);
        m.insert(m.begin(), static_cast<uint8_t>(m.size()));
        return MsgQueuePut(m.data());
    }

    // Brings the link up by the set-up of equal parameters and a first acknowledgement granting
    // credit; the station's frames on the way are taken.
    void Establish(uint8_t credit = 1) {
        Start();
        FeedMessage("01 0E 01 01"); // LinkLostReset: to LinkLostWait
        FeedMessage("01 0E 01 01"); // equal parameters: established
        FeedMessage("02 01 " + HexString({credit}) + " 00");
        stack.port->TakeWritten();
    }

    LinkUpcalls calls;
    StackFixture stack;
};
