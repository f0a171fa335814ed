#pragma once
// Support for the link tests: a recorder of the decoder calls and a fixture that starts the link
// the way the Start button does. The unit's side of the line (frames fed to the station, the
// reading of what the station wrote) is the unit simulator's own code.
#include "StackFixture.h"
#include "StationLine.h"
#include "comms/Com_lvl1.h"
#include "decoders/SelectedModel.h"
#include "messages/Com_lvl2.h"
#include "sim/LineFraming.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct DecoderCall {
    std::string name;
    int offset = 0;             // where in MsgRxBuffer the decoder's pointer pointed
    std::vector<uint8_t> bytes; // from there to the end of the frame in MsgRxBuffer
};

// The upcalls recorder that also records the decoder calls of the dispatch.
class LinkUpcalls : public RecordingUpcalls, public TMsgDecoders {
  public:
    LinkUpcalls() = default;
    LinkUpcalls(const LinkUpcalls&) = delete;
    LinkUpcalls& operator=(const LinkUpcalls&) = delete;

    // Records the decoder calls of jig's dispatch, in place of its decoders.
    void Watch(TStackJig& watched) {
        jig = &watched;
        watched.InstallDecoders(this);
    }

    std::vector<DecoderCall> decoderCalls;
    // Runs inside the decoder call, as a real decoder answering the unit would.
    std::function<void(const DecoderCall&)> onDecoder;

    void RxVolumeReport(const uint8_t* p) override { Record("Volume", p); }
    void RxIdentityReport(const uint8_t* p) override { Record("Identity", p); }
    void RxReadResult(const uint8_t* p) override { Record("ReadResult", p); }
    void RxKeyReport(const uint8_t* p) override { Record("Key", p); }
    void RxAspenKeyFrame(const uint8_t* p) override { Record("AspenKey", p); }

  private:
    void Record(const char* name, const uint8_t* p) {
        const uint8_t* rx = jig->ComLvl2.MsgRxBuffer;
        const int offset = static_cast<int>(p - rx);
        const int end = rx[0] + 1;
        DecoderCall call{name, offset, {}};
        if (offset < end) call.bytes.assign(p, rx + end);
        decoderCalls.push_back(call);
        if (onDecoder) onDecoder(call);
    }

    TStackJig* jig = nullptr;
};

// The stack over the fakes with the decoder recorder installed, started as the Start button
// starts it.
class LinkFixture {
  public:
    LinkFixture() { Watch(); }
    explicit LinkFixture(const StackFixture::PortMaker& makePort) : stack(makePort) { Watch(); }
    LinkFixture(const LinkFixture&) = delete;
    LinkFixture& operator=(const LinkFixture&) = delete;

    void Start(int32_t model = ModelLarch) {
        SetSelectedModel(jig, model);
        ASSERT_TRUE(OpenSerialPort(jig, ComPortNumber(jig.Dat)));
        FullLinkReset(jig);
    }

    // The frames the station wrote since the last call, as text ("L 01 0E 01 01", "H 06").
    std::vector<std::string> Sent() {
        std::vector<std::string> out;
        for (const LineFrame& f : ReadStationLine(stack.port->TakeWritten()))
            out.push_back(f.Text());
        return out;
    }

    // Feeds a message in a long frame, as the unit frames it.
    void FeedMessage(const std::string& hex) { stack.port->Feed(unitsim::EncodeLongFrame(Hex(hex))); }

    // Queues a message given as its bytes (the length byte is added).
    bool Queue(const std::string& hex) {
        std::vector<uint8_t> m = Hex(hex);
        m.insert(m.begin(), static_cast<uint8_t>(m.size()));
        return MsgQueuePut(jig, m.data());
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

    // Brings the link up by the set-up of equal parameters ended by an acknowledge that grants no
    // credit: nothing goes out until an acknowledgement grants some.
    void EstablishWithoutCredit() {
        Start();
        FeedMessage("01 0E 01 01");
        FeedMessage("02 01 00 00");
    }

    LinkUpcalls calls;
    StackFixture stack;
    TDecoderJig& jig = stack.jig;

  private:
    void Watch() {
        stack.jig.InstallUpcalls(&calls);
        calls.Watch(stack.jig);
    }
};
