#pragma once
// What the fuzz targets over the communication stack share: reading the fuzzer's bytes, feeding
// a raw frame to the link or a raw message to the dispatch, and the invariants checked after each
// operation (queue and ring positions in range, the queue holding whole messages, every frame
// handled, the link and the memory exchange in their states).
#include "FuzzCheck.h"
#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "messages/Com_lvl2.h"
#include "messages/Com_rwe.h"
#include "messages/StackJig.h"

#include <cstdio>
#include <cstdlib>

// The set-up ended by the unit's acknowledge naming r with credit k, as if it had just arrived.
inline void AcknowledgeSetUp(TStackJig& jig, uint8_t r, uint8_t k) {
    jig.ComLvl1.LinkState = LinkLostWait;
    jig.ComLvl00.CurrentFrame[0] = 4;
    jig.ComLvl00.CurrentFrame[1] = LinkAcknowledgeType;
    jig.ComLvl00.CurrentFrame[2] = r;
    jig.ComLvl00.CurrentFrame[3] = k;
    LinkStep(jig);
    jig.ComLvl00.CurrentFrame[0] = 0;
}

inline void CheckStackInvariants(TStackJig& jig) {
    const TMsgTxQueue& q = jig.ComLvl2.MsgTxQueue;
    CHECK(q.readPos >= 0 && q.readPos < MsgTxQueueSize);
    CHECK(q.writePos >= 0 && q.writePos < MsgTxQueueSize);
    // The queue holds whole messages back to back from readPos to writePos.
    int pos = q.readPos;
    int used = MsgQueueUsed(jig);
    while (used > 0) {
        const int n = q.buffer[pos] + 1;
        CHECK(n <= used);
        used -= n;
        pos = (pos + n) % MsgTxQueueSize;
    }
    CHECK(pos == q.writePos);

    const TComLvl00State& s = jig.ComLvl00;
    CHECK(s.RingReadPos >= 0 && s.RingReadPos < RxFrameRingSize);
    CHECK(s.RingWritePos >= 0 && s.RingWritePos < RxFrameRingSize);
    CHECK(s.RingMark >= 0 && s.RingMark < RxFrameRingSize);
    CHECK(s.RxFrameCount >= 0);
    // Every link step leaves its frame handled.
    CHECK(s.CurrentFrame[0] == 0 || !SerialPortIsOpen(jig));

    const TComLvl1State& l = jig.ComLvl1;
    CHECK(l.LinkState >= LinkLostReset && l.LinkState <= LinkEstablished);
    CHECK(l.LinkEstablishExpired == 0 && l.RetryExpired == 0 && l.ActivityExpired == 0);
    CHECK(l.LinkRequestAttempts < LinkRequestAttemptLimit);
    CHECK(l.ActivityCount <= SupervisionExpiries);
    CHECK(l.LinkTransfer[0] >= 4);

    const TComRweState& r = jig.ComRwe;
    CHECK(r.ExchangeState >= RweIdle && r.ExchangeState <= RweReceiving);
    CHECK(r.RweWaitingForCredit == 0 || r.RweWaitingForCredit == 1);
    CHECK(r.BlockSendActive == 0 || r.BlockSendActive == 1);
}

// The fuzzer's bytes, read one at a time; zeros once they run out.
class Input {
  public:
    Input(const uint8_t* d, size_t n) : data(d), size(n) {}
    bool More() const { return pos < size; }
    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    uint16_t Word() { return static_cast<uint16_t>(Byte() << 8 | Byte()); }

  private:
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

// A frame of any length and content, handled by one link step.
inline void FeedFrame(TStackJig& jig, Input& in) {
    const uint8_t n = in.Byte();
    jig.ComLvl00.CurrentFrame[0] = n;
    for (int i = 1; i <= n; ++i)
        jig.ComLvl00.CurrentFrame[i] = in.Byte();
    LinkStep(jig);
    // The port may have been closed: no step ran, so the frame is simply gone.
    jig.ComLvl00.CurrentFrame[0] = 0;
}

// A receive buffer of any content, routed by the dispatch.
inline void FeedRxMessage(TStackJig& jig, Input& in) {
    const uint8_t n = in.Byte();
    jig.ComLvl2.MsgRxBuffer[0] = n;
    for (int i = 1; i <= n && i < MsgRxBufferSize; ++i)
        jig.ComLvl2.MsgRxBuffer[i] = in.Byte();
    MsgDispatch(jig);
}
