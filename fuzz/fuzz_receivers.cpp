// Arbitrary line bytes through the long and the head receiver and the drain. After every byte:
// every position is inside the ring and the entry count matches the entries present. Entries
// are copied when they complete and compared when drained, so an undrained entry that was
// overwritten shows; every long entry must appear, framed and checked, in the input.
#include "CommsFixture.h"
#include "comms/COM_LVL00.h"
#include "sim/LineFraming.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {
std::vector<std::vector<uint8_t>> completed;
size_t drained = 0;
bool headMode = false;
const uint8_t* input = nullptr;
size_t inputSize = 0;

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckPositions(const TLinkJig& jig) {
    const TComLvl00State& s = jig.ComLvl00;
    Check(s.RingReadPos >= 0 && s.RingReadPos < RxFrameRingSize);
    Check(s.RingMark >= 0 && s.RingMark < RxFrameRingSize);
    Check(s.RingWritePos >= 0 && s.RingWritePos < RxFrameRingSize);
    Check(s.RxFrameCount >= 0 && s.RxFrameCount <= RxFrameRingSize);
    // Walk the entries from the read position: they must end exactly at the mark.
    int pos = s.RingReadPos;
    int bytes = 0;
    for (int i = 0; i < s.RxFrameCount; ++i) {
        const int length = s.RxFrameRing[pos];
        bytes += length + 1;
        pos = (pos + length + 1) % RxFrameRingSize;
    }
    Check(bytes <= RxFrameRingSize);
    Check(pos == s.RingMark);
}

void OnFrame(TLinkJig& jig) {
    const uint8_t* f = jig.ComLvl00.CurrentFrame;
    const std::vector<uint8_t> got(f + 1, f + 1 + f[0]);
    Check(drained < completed.size());
    Check(got == completed[drained]);
    ++drained;
    if (!headMode) {
        // The frame as it stood on the line, from DLE STX to the check bytes, framed by the unit
        // simulator's encoder (its own bitwise frame check, not the station's table).
        std::vector<uint8_t> framed = unitsim::EncodeLongFrame(got);
        framed.erase(framed.begin()); // the SYN may be shared with a frame cut short before it
        Check(std::search(input, input + inputSize, framed.begin(), framed.end()) != input + inputSize);
    } else {
        Check(got.size() == 1 ? got[0] == HeadAckFrame : got.size() == 3 && got[0] == HeadDataFrame);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    CommsFixture stack;
    auto& jig = stack.jig;
    stack.port->Open();
    jig.ComLvl00.FrameHandler = &OnFrame;
    completed.clear();
    drained = 0;
    headMode = data[0] & 1;
    const size_t batch = 1 + data[1] * 8u; // up to 2041 bytes between drains
    input = data + 2;
    inputSize = size - 2;

    for (size_t at = 0; at < inputSize; at += batch) {
        const size_t end = std::min(inputSize, at + batch);
        for (size_t i = at; i < end; ++i) {
            const int before = jig.ComLvl00.RxFrameCount;
            const int mark = jig.ComLvl00.RingMark;
            if (headMode)
                ReceiveShortFrameByte(jig, input[i]);
            else
                ReceiveLongFrameByte(jig, input[i]);
            CheckPositions(jig);
            if (jig.ComLvl00.RxFrameCount == before + 1) {
                std::vector<uint8_t> entry;
                const int length = jig.ComLvl00.RxFrameRing[mark];
                for (int k = 1; k <= length; ++k)
                    entry.push_back(jig.ComLvl00.RxFrameRing[(mark + k) % RxFrameRingSize]);
                completed.push_back(entry);
            } else {
                Check(jig.ComLvl00.RxFrameCount == before);
            }
        }
        DrainReceivedFrames(jig);
        CheckPositions(jig);
        Check(drained == completed.size());
    }
    return 0;
}
