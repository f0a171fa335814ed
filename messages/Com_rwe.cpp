#include "messages/Com_rwe.h"

#include "comms/Com_lvl1.h"
#include "comms/Com_util.h"
#include "comms/StationUpcalls.h"
#include "messages/Com_lvl2.h"
#include "messages/StackJig.h"

#include <cstdint>
#include <cstring>

namespace {

const uint8_t ReadStartMessage[] = {6, 0x00, 0x67, 0x00, 0x00, 0x00, 0x00};
const uint8_t ReadRequestTemplate[] = {10, 0x00, 0x6E, 0x00, 0x00, 0x00, 0x04, 0, 0, 0, 0};
// Message bytes 0 to 4 of a read accepted reply: index word 0 and a count word below 256.
const uint8_t ReadAcceptedBytes[] = {0x00, 0x7A, 0x00, 0x00, 0x00};
const uint8_t DataBlockReplyBytes[] = {0x00, 0x81};

uint8_t High(int value) {
    return static_cast<uint8_t>((value >> 8) & 0xFF);
}
uint8_t Low(int value) {
    return static_cast<uint8_t>(value & 0xFF);
}

const uint8_t* RxMessage(TStackJig& jig) {
    return &jig.ComLvl2.MsgRxBuffer[MsgRxMessageStart];
}

// Queues the exchange's next message; a refused one ends the exchange, which would otherwise
// wait for a reply to a request that never left.
bool QueueOrStop(TStackJig& jig, const uint8_t* message) {
    TComRweState& R = jig.ComRwe;
    if (MsgQueuePut(jig, message)) return true;
    R.ExchangeState = RweIdle;
    R.RweWaitingForCredit = 0;
    ++R.StoppedByFullQueue;
    jig.Upcalls().MessageLost(RweReadRefusedText);
    return false;
}

void StepStart(TStackJig& jig) {
    TComRweState& R = jig.ComRwe;
    if (jig.ComLvl1.SendCredit == 0) {
        R.RweWaitingForCredit = 1;
        return;
    }
    if (!QueueOrStop(jig, ReadStartMessage)) return;
    R.RweWaitingForCredit = 0;
    R.ExchangeState = RweAwaitAccept;
    LinkStep(jig);
}

void StepAwaitAccept(TStackJig& jig) {
    TComRweState& R = jig.ComRwe;
    if (CompareBytes(RxMessage(jig), ReadAcceptedBytes, sizeof ReadAcceptedBytes) == 0)
        R.RweWaitingForCredit = 1;
    if (!R.RweWaitingForCredit) return;
    if (jig.ComLvl1.SendCredit == 0) return;
    R.RweWaitingForCredit = 0;
    uint8_t request[sizeof ReadRequestTemplate];
    std::memcpy(request, ReadRequestTemplate, sizeof request);
    request[7] = High(R.Address);
    request[8] = Low(R.Address);
    request[9] = High(R.Length);
    request[10] = Low(R.Length);
    if (!QueueOrStop(jig, request)) return;
    R.BlockCounter = 0;
    R.ExchangeState = RweReceiving;
    LinkStep(jig);
}

void StepReceiving(TStackJig& jig) {
    TComRweState& R = jig.ComRwe;
    const uint8_t* m = RxMessage(jig);
    if (CompareBytes(m, DataBlockReplyBytes, sizeof DataBlockReplyBytes) != 0) return;
    if (R.BlockCounter == 0) R.BlockCounter = m[3];
    // A counter already past the expected count only grows: such an exchange never completes.
    // It stops short of overflowing.
    if (R.BlockCounter != 0 && R.BlockCounter < INT32_MAX) ++R.BlockCounter;
    if (R.BlockCounter == R.ExpectedCount) R.ExchangeState = RweIdle;
}
} // namespace

void RweStartRead(TStackJig& jig, int address, int length) {
    TComRweState& R = jig.ComRwe;
    R.Address = address;
    R.Length = length;
    R.ExpectedCount = static_cast<int>((static_cast<int64_t>(length) - 1) / BlockSize + 2);
    R.BlockCounter = 0;
    R.ExchangeKind = RweKindMemoryRead;
    R.ExchangeState = RweStart;
    RweStep(jig);
}

void RweStep(TStackJig& jig) {
    TComRweState& R = jig.ComRwe;
    if (R.ExchangeKind != RweKindMemoryRead) return;
    switch (R.ExchangeState) {
    case RweStart: StepStart(jig); break;
    case RweAwaitAccept: StepAwaitAccept(jig); break;
    case RweReceiving: StepReceiving(jig); break;
    default: break;
    }
}

void RweAbort(TStackJig& jig) {
    TComRweState& R = jig.ComRwe;
    R.ExchangeState = RweIdle;
    // Left set, each MsgTxReady would run a step that does nothing instead of the link step,
    // stalling the queue until something else steps the link.
    R.RweWaitingForCredit = 0;
}
