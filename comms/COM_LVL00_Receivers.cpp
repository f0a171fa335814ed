#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "comms/LinkJig.h"

#include <cstring>

namespace {

int RingNext(int pos) {
    return (pos + 1) % RxFrameRingSize;
}
int RingPrev(int pos) {
    return (pos + RxFrameRingSize - 1) % RxFrameRingSize;
}

// Bytes held by complete entries not yet drained.
int UndrainedBytes(TComLvl00State& S) {
    if (S.RxFrameCount == 0) return 0;
    const int used = (S.RingMark - S.RingReadPos + RxFrameRingSize) % RxFrameRingSize;
    return used == 0 ? RxFrameRingSize : used;
}

// Bytes of the entry being built, its length byte included.
int InProgressBytes(TComLvl00State& S) {
    return (S.RingWritePos - S.RingMark + RxFrameRingSize) % RxFrameRingSize;
}

// Starts a new entry at RingMark. Its length byte is cleared only where that place is free.
void BeginEntry(TComLvl00State& S) {
    if (UndrainedBytes(S) < RxFrameRingSize) S.RxFrameRing[S.RingMark] = 0;
    S.RingWritePos = RingNext(S.RingMark);
}

// Stores one byte of the frame being received; false when it would reach an undrained entry.
bool RingStore(TComLvl00State& S, uint8_t b) {
    if (UndrainedBytes(S) + InProgressBytes(S) + 1 > RxFrameRingSize) {
        ++S.Stats.RingFull;
        return false;
    }
    S.RxFrameRing[S.RingWritePos] = b;
    S.RingWritePos = RingNext(S.RingWritePos);
    return true;
}

void CompleteEntry(TComLvl00State& S, int length) {
    S.RxFrameRing[S.RingMark] = static_cast<uint8_t>(length);
    S.RingMark = S.RingWritePos;
    ++S.RxFrameCount;
    ++S.Stats.FramesReceived;
}

void HuntByte(TComLvl00State& S, uint8_t b, LongRxState& next) {
    S.ReceiveFrameCheck = 0xFFFF;
    S.RxByteCount = 0;
    BeginEntry(S);
    next = b == SYN ? LongRxState::GotSyn : LongRxState::Hunt;
}
} // namespace

void ReceiveLongFrameByte(TLinkJig& jig, uint8_t b) {
    TComLvl00State& S = jig.ComLvl00;
    using St = LongRxState;
    switch (S.LongState) {
    case St::Hunt: // waiting for SYN
        HuntByte(S, b, S.LongState);
        break;
    case St::GotSyn: // waiting for DLE
        S.LongState = b == DLE ? St::GotDle : b == SYN ? St::GotSyn : St::Hunt;
        break;
    case St::GotDle: // waiting for STX
        if (b == STX) {
            S.RxByteCount = 0;
            S.ReceiveFrameCheck = 0xFFFF;
        }
        S.LongState = b == STX ? St::Data : b == SYN ? St::GotSyn : St::Hunt;
        break;
    case St::Data: // a data byte, or the DLE of a doubled DLE or of the trailer
        // 255 data bytes and the trailer DLE are the most an entry can hold.
        if (S.RxByteCount >= CurrentFrameSize) {
            ++S.Stats.OverlongFrame;
            S.LongState = St::Hunt;
            break;
        }
        if (!RingStore(S, b)) {
            S.LongState = St::Hunt;
            break;
        }
        S.ReceiveFrameCheck = FrameCheckFeed(S.ReceiveFrameCheck, b);
        ++S.RxByteCount;
        S.LongState = b == DLE ? St::DataDle : St::Data;
        break;
    case St::DataDle: // the second DLE of a pair, or ETX
        if (b == DLE) {
            S.LongState = St::Data;
        } else if (b == ETX) {
            S.ReceiveFrameCheck = FrameCheckFeed(S.ReceiveFrameCheck, b);
            ++S.RxByteCount;
            S.RingWritePos = RingPrev(S.RingWritePos);
            S.LongState = St::Check1;
        } else {
            ++S.Stats.BadByteAfterDle;
            S.LongState = St::Hunt;
        }
        break;
    case St::Check1: // low byte of the frame check
        S.FirstCheckByte = b;
        S.LongState = St::Check2;
        break;
    case St::Check2: { // high byte of the frame check
        S.SecondCheckByte = b;
        const uint16_t reg = static_cast<uint16_t>(S.ReceiveFrameCheck ^ 0xFFFF);
        if ((reg & 0xFF) == S.FirstCheckByte && (reg >> 8) == S.SecondCheckByte)
            CompleteEntry(S, (S.RxByteCount - 2) & 0xFF);
        else
            ++S.Stats.BadFrameCheck;
        S.LongState = St::Hunt;
        break;
    }
    }
}

void ReceiveShortFrameByte(TLinkJig& jig, uint8_t b) {
    TComLvl00State& S = jig.ComLvl00;
    using St = HeadRxState;
    switch (S.HeadState) {
    case St::Hunt: // waiting for SYN
        S.ReceiveFrameCheck = 0xFFFF;
        S.RxByteCount = 0;
        BeginEntry(S);
        S.HeadState = b == SYN ? St::GotSyn : St::Hunt;
        break;
    case St::GotSyn: // waiting for DLE
        S.HeadState = b == DLE ? St::GotDle : b == SYN ? St::GotSyn : St::Hunt;
        break;
    case St::GotDle: // waiting for STX
        if (b == STX) {
            S.RxByteCount = 0;
            S.ReceiveFrameCheck = 0xFFFF;
        }
        S.HeadState = b == STX ? St::Kind : b == SYN ? St::GotSyn : St::Hunt;
        break;
    case St::Kind: // 05 starts a data frame, 06 is a whole acknowledgement
        if (b == HeadDataFrame) {
            S.HeadState = RingStore(S, b) ? St::Data1 : St::Hunt;
        } else {
            if (b == HeadAckFrame) {
                if (RingStore(S, b)) {
                    S.RxByteCount = 1;
                    CompleteEntry(S, 1);
                }
            } else {
                ++S.Stats.BadHeadKind;
            }
            S.HeadState = St::Hunt;
        }
        break;
    case St::Data1: // first data byte
        S.HeadState = RingStore(S, b) ? St::Data2 : St::Hunt;
        break;
    case St::Data2: // second data byte
        S.HeadState = RingStore(S, b) ? St::Sum : St::Hunt;
        break;
    case St::Sum: { // additive checksum over the header, kind and data
        const uint8_t d1 = S.RxFrameRing[(S.RingWritePos + RxFrameRingSize - 2) % RxFrameRingSize];
        const uint8_t d2 = S.RxFrameRing[RingPrev(S.RingWritePos)];
        if (b == HeadChecksum(d1, d2)) {
            S.RxByteCount = 3;
            CompleteEntry(S, 3);
        } else {
            ++S.Stats.BadHeadChecksum;
        }
        S.HeadState = St::Hunt;
        break;
    }
    }
}

void DrainReceivedFrames(TLinkJig& jig) {
    TComLvl00State& S = jig.ComLvl00;
    while (S.RxFrameCount > 0) {
        const int length = S.RxFrameRing[S.RingReadPos];
        for (int i = 0; i <= length; ++i) {
            S.CurrentFrame[i] = S.RxFrameRing[S.RingReadPos];
            S.RingReadPos = RingNext(S.RingReadPos);
        }
        TraceFrame(jig, S.CurrentFrame, false);
        --S.RxFrameCount;
        if (S.FrameHandler)
            S.FrameHandler(jig);
        else
            LinkStep(jig);
    }
}

void ReceiveBytesAndDrain(TLinkJig& jig, const uint8_t* bytes, int n, bool head) {
    for (int i = 0; i < n; ++i) {
        if (head)
            ReceiveShortFrameByte(jig, bytes[i]);
        else
            ReceiveLongFrameByte(jig, bytes[i]);
    }
    DrainReceivedFrames(jig);
}

void ResetReceiveState(TLinkJig& jig) {
    TComLvl00State& S = jig.ComLvl00;
    S.TransmitFrameCheck = 0;
    S.ReceiveFrameCheck = 0;
    std::memset(S.RxFrameRing, 0, sizeof S.RxFrameRing);
    std::memset(S.CurrentFrame, 0, sizeof S.CurrentFrame);
    S.RxFrameCount = 0;
    S.RingReadPos = 0;
    S.RingWritePos = 0;
    S.RingMark = 0;
    S.RxByteCount = 0;
    S.FirstCheckByte = 0;
    S.SecondCheckByte = 0;
    S.LongState = LongRxState::Hunt;
    // The head receiver hunts again too: its frame in progress lost the positions it wrote to.
    S.HeadState = HeadRxState::Hunt;
    if (jig.COM_LVL0_Serial && !jig.COM_LVL0_Serial->ApdComPort1->IsOpen())
        jig.COM_LVL0_Serial->ApdComPort1->Open();
}
