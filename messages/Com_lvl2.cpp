/*
 * Carries messages between the link and the rest of the program, with all state in the jig passed
 * to each call. Outgoing messages enter a ring queue through MsgQueuePut and leave when the link
 * asks its table for the next one. Incoming bytes are copied into MsgRxBuffer and dispatched at
 * once to a decoder or to the memory exchange. Decoders get pointers into that buffer, good only
 * until the next delivery overwrites it.
 */
#include "messages/Com_lvl2.h"

#include "comms/Com_lvl1.h"
#include "comms/LinkTable.h"
#include "comms/StationUpcalls.h"
#include "messages/Com_rwe.h"
#include "messages/StackJig.h"

#include <cstring>

namespace {

// Byte 0 takes the length and the bytes follow from 1. The length is held to 0..255, which fits
// both that byte and the buffer: a frame of 300 bytes is cut to 255, not refused.
void CopyIntoRxBuffer(TStackJig& jig, const uint8_t* bytes, int length) {
    if (length < 0) length = 0;
    if (length > MsgRxBufferSize - 1) length = MsgRxBufferSize - 1;
    jig.ComLvl2.MsgRxBuffer[0] = static_cast<uint8_t>(length);
    std::memcpy(&jig.ComLvl2.MsgRxBuffer[1], bytes, static_cast<size_t>(length));
}

// A memory exchange waiting for credit counts although the queue may be empty: its next message is
// queued only once MsgTxReady runs.
bool AnythingWaiting(TStackJig& jig) {
    return !MsgQueueEmpty(jig) || jig.ComRwe.RweWaitingForCredit;
}

int QueueNext(int pos) {
    return (pos + 1) % MsgTxQueueSize;
}
} // namespace

int MsgQueueUsed(TStackJig& jig) {
    TMsgTxQueue& Q = jig.ComLvl2.MsgTxQueue;
    // The size is added first because writePos may have wrapped behind readPos: read at 1020 and
    // write at 4 give (4 - 1020 + 1024) % 1024 = 8.
    return (Q.writePos - Q.readPos + MsgTxQueueSize) % MsgTxQueueSize;
}

int MsgQueueFree(TStackJig& jig) {
    return MsgTxQueueSize - 1 - MsgQueueUsed(jig);
}

bool MsgQueueEmpty(TStackJig& jig) {
    TMsgTxQueue& Q = jig.ComLvl2.MsgTxQueue;
    return Q.writePos == Q.readPos;
}

void MsgQueuePutByte(TStackJig& jig, uint8_t byte) {
    TMsgTxQueue& Q = jig.ComLvl2.MsgTxQueue;
    Q.buffer[Q.writePos] = byte;
    Q.writePos = QueueNext(Q.writePos);
}

bool MsgQueuePut(TStackJig& jig, const uint8_t* message) {
    // The length byte is queued too, so a message of 20 bytes needs 21 free.
    const int n = message[0];
    // Overwriting unread bytes would corrupt the messages already waiting.
    if (n + 1 > MsgQueueFree(jig)) {
        ++jig.ComLvl2.Stats.QueueFullRefused;
        return false;
    }
    for (int i = 0; i <= n; ++i)
        MsgQueuePutByte(jig, message[i]);
    return true;
}

bool MsgQueueAndStep(TStackJig& jig, const uint8_t* message) {
    const bool queued = MsgQueuePut(jig, message);
    // Runs after a refusal as well. The result tells whether the message was queued, not whether
    // it has left.
    LinkStep(jig);
    return queued;
}

void MsgQueueClear(TStackJig& jig) {
    TMsgTxQueue& Q = jig.ComLvl2.MsgTxQueue;
    std::memset(Q.buffer, 0, sizeof Q.buffer);
    Q.readPos = 0;
    Q.writePos = 0;
}

bool MsgQueueTake(TStackJig& jig, uint8_t* out) {
    TMsgTxQueue& Q = jig.ComLvl2.MsgTxQueue;
    if (MsgQueueEmpty(jig)) return false;
    // Read before the loop moves readPos. This relies on the queue holding whole messages, since
    // the byte after one message is taken as the length of the next; MsgQueuePut keeps that by
    // refusing instead of cutting.
    const int n = Q.buffer[Q.readPos];
    for (int i = 0; i <= n; ++i) {
        out[i] = Q.buffer[Q.readPos];
        Q.readPos = QueueNext(Q.readPos);
    }
    return true;
}

void MsgDispatch(TStackJig& jig) {
    uint8_t* rx = jig.ComLvl2.MsgRxBuffer;
    if (rx[0] == LinkResetNoticeLength && rx[1] == LinkResetNoticeCode) {
        jig.Upcalls().Beep();
        // Empties the buffer, so that dispatching it again does not beep and abort a second time.
        rx[0] = 0;
        RweAbort(jig);
        return;
    }
    // Bytes past the frame keep what an earlier frame left there: a transfer too short to hold
    // a type code must not be routed by the stale one.
    if (rx[0] < MsgRxTypeCode) {
        ++jig.ComLvl2.Stats.MessagesWithoutType;
        return;
    }
    TMsgDecoders& d = jig.Decoders();
    switch (rx[MsgRxTypeCode]) {
    case MsgVolumeReport: d.RxVolumeReport(&rx[MsgRxFirstData]); break;
    case MsgRweReadAccepted:
    case MsgRweDataBlock:
    case MsgRweEvent: RweStep(jig); break;
    case MsgIdentityReport: d.RxIdentityReport(&rx[MsgRxFirstData]); break;
    case MsgReadResult: d.RxReadResult(&rx[MsgRxTypeCode]); break;
    case MsgKeyReport: d.RxKeyReport(&rx[MsgRxFirstData]); break;
    // A type not listed is dropped without being counted, unlike a message too short to have one.
    default: break;
    }
}

// A head frame has no type code to route by, so it skips MsgDispatch.
void MsgDispatchHead(TStackJig& jig) {
    jig.Decoders().RxAspenKeyFrame(&jig.ComLvl2.MsgRxBuffer[MsgRxHeadData]);
}

void MsgDeliverTransfer(TStackJig& jig, const uint8_t* bytes, int length) {
    CopyIntoRxBuffer(jig, bytes, length);
    MsgDispatch(jig);
}

void MsgDeliverHeadFrame(TStackJig& jig, const uint8_t* bytes, int length) {
    CopyIntoRxBuffer(jig, bytes, length);
    MsgDispatchHead(jig);
}

TMsgLinkTable::TMsgLinkTable(TStackJig& owner) : jig(owner) {}

void TMsgLinkTable::DeliverTransfer(const uint8_t* bytes, int length) {
    MsgDeliverTransfer(jig, bytes, length);
}
void TMsgLinkTable::DeliverHeadFrame(const uint8_t* bytes, int length) {
    MsgDeliverHeadFrame(jig, bytes, length);
}
void TMsgLinkTable::TransmitReady() {
    MsgTxReady(jig);
}
bool TMsgLinkTable::TakeNextMessage(uint8_t* out) {
    return MsgQueueTake(jig, out);
}
void TMsgLinkTable::ClearQueue() {
    MsgQueueClear(jig);
}
bool TMsgLinkTable::MessagesWaiting() {
    return AnythingWaiting(jig);
}

TMsgDecoders TStackJig::NoDecoders;

TStackJig::TStackJig() {
    InstallLinkTable(&messageLayer);
}

// Null puts back the shared NoDecoders, so the dispatch needs no null test. Only the pointer is
// kept: the caller must keep impl alive while it is installed.
void TStackJig::InstallDecoders(TMsgDecoders* impl) {
    decoders = impl ? impl : &NoDecoders;
}

void MsgTxReady(TStackJig& jig) {
    // The memory exchange goes first; a block send in progress waits for a later call.
    if (jig.ComRwe.RweWaitingForCredit) {
        RweStep(jig);
        return;
    }
    if (!jig.ComRwe.BlockSendActive) {
        LinkStep(jig);
        return;
    }
    // The block sender runs before the link step, so a message it queues can leave in that same
    // step.
    BlockSendStep(jig);
    LinkStep(jig);
}
