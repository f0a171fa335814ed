// Arbitrary line bytes through the simulator's own long and head receivers. Every frame they
// accept must stand, framed and checked, in the input; nothing they hold may exceed their buffer.
// The whole simulator is then fed the same bytes, as a Larch and as an Aspen, with the time
// moving on, to show that no line input upsets the link peers or the unit model.
#include "sim/LineFraming.h"
#include "sim/LineReceiver.h"
#include "sim/Simulator.h"

#include <algorithm>
#include <cstdlib>

using namespace unitsim;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool InInput(const Bytes& framed, const uint8_t* data, size_t size) {
    return std::search(data, data + size, framed.begin(), framed.end()) != data + size;
}

struct NullOutput : SimulatorOutput {
    void WriteLine(const Bytes& bytes) override { written += bytes.size(); }
    void Print(const std::string&) override {}
    size_t written = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LongFrameReceiver longRx;
    HeadFrameReceiver headRx;
    for (size_t i = 0; i < size; ++i) {
        if (longRx.Feed(data[i])) {
            Check(longRx.Size() <= LongFrameReceiver::kMaxData);
            const Bytes framed = EncodeLongFrame(longRx.Frame());
            // The frame's own start (SYN DLE STX) may be shared with a frame cut short before it.
            Check(InInput(Bytes(framed.begin() + 1, framed.end()), data, i + 1));
        }
        if (headRx.Feed(data[i])) {
            const Bytes frame = headRx.Frame();
            Check(frame.size() == 1 ? frame[0] == kHeadAck : frame.size() == 3 && frame[0] == kHeadData);
            Check(InInput(EncodeHeadFrame(frame), data, i + 1));
        }
    }

    for (const char* model : {"larch", "aspen"}) {
        Options options;
        Check(!ParseOptions({"--model", model}, options));
        NullOutput out;
        Simulator sim(options, out);
        uint64_t now = 0;
        for (size_t at = 0; at < size; at += 64) {
            sim.OnLineBytes(data + at, std::min<size_t>(64, size - at), now);
            now += data[at] * 10u;
            sim.Tick(now);
        }
        sim.AddCommand("press 1", now);
        sim.AddCommand("show", now);
    }
    return 0;
}
