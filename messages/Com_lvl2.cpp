/*
 * Carries messages between the link and the message decoders, with a ring queue for sending and a
 * single buffer for receiving; in both, a length byte precedes the data. The link reaches this
 * code through MessageLayerLinkTable, which MsgInstallLinkTable must install. Outgoing messages
 * enter through MsgQueuePut and leave whole through MsgQueueTake. Incoming bytes are copied into
 * MsgRxBuffer and then routed, transfers by their type code and head frames to one fixed decoder.
 */
#include "messages/Com_lvl2.h"

#include "comms/Com_lvl1.h"
#include "comms/LinkTable.h"
#include "comms/StationUpcalls.h"
#include "messages/Com_rwe.h"

#include <cstring>

TComLvl2State ComLvl2;

namespace {
TMsgTxQueue& Q = ComLvl2.MsgTxQueue;

// An all-null table stands in until one is installed, so decoders is never null and a null entry
// means the message is dropped.
constexpr TMsgDecoders NoDecoders = {};
const TMsgDecoders* decoders = &NoDecoders;

template <typename Decoder> void Decode(Decoder decoder, const uint8_t* at) {
    if (decoder) decoder(at);
}

void CopyIntoRxBuffer(const uint8_t* bytes, int length) {
    // A negative length would become a huge size_t in memcpy. The upper limit leaves room for the
    // length byte at index 0, and longer input is cut.
    if (length < 0) length = 0;
    if (length > MsgRxBufferSize - 1) length = MsgRxBufferSize - 1;
    ComLvl2.MsgRxBuffer[0] = static_cast<uint8_t>(length);
    std::memcpy(&ComLvl2.MsgRxBuffer[1], bytes, static_cast<size_t>(length));
}

bool MessagesWaiting() {
    // Work waiting for credit counts as pending even when the queue is empty.
    return !MsgQueueEmpty() || ComRwe.RweWaitingForCredit;
}

constexpr TLinkTable MessageLayerLinkTable = {MsgDeliverTransfer, MsgDeliverHeadFrame, MsgTxReady,
                                              MsgQueueTake,       MsgQueueClear,       MessagesWaiting};

int QueueNext(int pos) {
    return (pos + 1) % MsgTxQueueSize;
}
} // namespace

int MsgQueueUsed() {
    // Adding the size keeps the difference from going negative after a wrap: with readPos at size
    // - 3 and writePos at 2, the result is 5.
    return (Q.writePos - Q.readPos + MsgTxQueueSize) % MsgTxQueueSize;
}

int MsgQueueFree() {
    // One byte stays unused, because a completely full ring would have equal positions and look
    // empty.
    return MsgTxQueueSize - 1 - MsgQueueUsed();
}

bool MsgQueueEmpty() {
    return Q.writePos == Q.readPos;
}

// Does not check for room; the caller must do so first, as MsgQueuePut does.
void MsgQueuePutByte(uint8_t byte) {
    Q.buffer[Q.writePos] = byte;
    Q.writePos = QueueNext(Q.writePos);
}

bool MsgQueuePut(const uint8_t* message) {
    // The length excludes its own byte, so a message of length 3 needs 4 free bytes. It is queued
    // whole or not at all.
    const int n = message[0];
    // Overwriting unread bytes would corrupt the messages already waiting.
    if (n + 1 > MsgQueueFree()) {
        ++ComLvl2.Stats.QueueFullRefused;
        return false;
    }
    for (int i = 0; i <= n; ++i)
        MsgQueuePutByte(message[i]);
    return true;
}

void MsgQueueClear() {
    std::memset(Q.buffer, 0, sizeof Q.buffer);
    Q.readPos = 0;
    Q.writePos = 0;
}

// Copies the length byte too, so out needs n + 1 bytes, at most 256. The loop trusts the stored
// length, so the queue must hold complete messages.
bool MsgQueueTake(uint8_t* out) {
    if (MsgQueueEmpty()) return false;
    const int n = Q.buffer[Q.readPos];
    for (int i = 0; i <= n; ++i) {
        out[i] = Q.buffer[Q.readPos];
        Q.readPos = QueueNext(Q.readPos);
    }
    return true;
}

void MsgDispatch() {
    uint8_t* rx = ComLvl2.MsgRxBuffer;
    if (rx[0] == LinkResetNoticeLength && rx[1] == LinkResetNoticeCode) {
        Upcalls().Beep();
        // Clearing the length keeps the notice from being recognised again if the buffer is
        // dispatched once more.
        rx[0] = 0;
        RweAbort();
        return;
    }
    // Bytes past the frame keep what an earlier frame left there: a transfer too short to hold
    // a type code must not be routed by the stale one.
    if (rx[0] < MsgRxTypeCode) {
        ++ComLvl2.Stats.MessagesWithoutType;
        return;
    }
    const TMsgDecoders& d = *decoders;
    switch (rx[MsgRxTypeCode]) {
    case MsgVolumeReport: Decode(d.RxVolumeReport, &rx[MsgRxFirstData]); break;
    case MsgRweReadAccepted:
    case MsgRweDataBlock:
    case MsgRweEvent: RweStep(); break;
    case MsgIdentityReport: Decode(d.RxIdentityReport, &rx[MsgRxFirstData]); break;
    // This decoder is handed the type code as well, unlike the others, which start at the first
    // data byte.
    case MsgReadResult: Decode(d.RxReadResult, &rx[MsgRxTypeCode]); break;
    case MsgKeyReport:
        // Key reports share one type code, so the route set by MsgRouteKeyReports chooses the
        // decoder; None discards them.
        switch (ComLvl2.KeyReports) {
        case KeyReportRoute::Birch: Decode(d.RxBirchKeyReport, &rx[MsgRxFirstData]); break;
        case KeyReportRoute::Cedar: Decode(d.RxCedarKeyReport, &rx[MsgRxFirstData]); break;
        case KeyReportRoute::Larch: Decode(d.RxLarchKeyReport, &rx[MsgRxFirstData]); break;
        case KeyReportRoute::None: break;
        }
        break;
    default: break;
    }
}

void MsgDispatchHead() {
    Decode(decoders->RxAspenKeyFrame, &ComLvl2.MsgRxBuffer[MsgRxHeadData]);
}

void MsgDeliverTransfer(const uint8_t* bytes, int length) {
    CopyIntoRxBuffer(bytes, length);
    MsgDispatch();
}

void MsgDeliverHeadFrame(const uint8_t* bytes, int length) {
    CopyIntoRxBuffer(bytes, length);
    MsgDispatchHead();
}

void MsgInstallDecoders(const TMsgDecoders* table) {
    // Only the pointer is kept, so the table must outlive its use here. Null restores the empty
    // table.
    decoders = table ? table : &NoDecoders;
}

void MsgInstallLinkTable() {
    InstallLinkTable(&MessageLayerLinkTable);
}

void MsgRouteKeyReports(KeyReportRoute route) {
    ComLvl2.KeyReports = route;
}

void MsgTxReady() {
    // Work waiting for credit takes this turn alone, without a LinkStep from here. Otherwise an
    // active block send takes its step before the link does.
    if (ComRwe.RweWaitingForCredit) {
        RweStep();
        return;
    }
    if (!ComRwe.BlockSendActive) {
        LinkStep();
        return;
    }
    BlockSendStep();
    LinkStep();
}
