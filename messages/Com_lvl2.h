#pragma once
// The message layer: the outgoing message queue, the receive buffer and the dispatch of
// received messages, and the hook the link runs when the unit is ready for more. The link
// reaches it only through its jig's link table, which the message layer installs when the jig
// is made (messages/StackJig.h); it reaches the decoders only through its jig's decoder table.
//
// A message is one length byte L followed by exactly L bytes. On the numbered link its bytes are
// 0, the type code, the index word and the count word (high byte first), then the data; in
// MsgRxBuffer after a link transfer the four link header bytes come first, so the type code is
// buffer byte 6 and the first data byte buffer byte 11.
#include <cstdint>

struct TStackJig;

constexpr int MsgTxQueueSize = 1024;
constexpr int MsgRxBufferSize = 256;

// Byte positions in MsgRxBuffer after a link transfer has been copied in.
constexpr int MsgRxMessageStart = 5;
constexpr int MsgRxTypeCode = 6;
constexpr int MsgRxFirstData = 11;
// After a head data frame: the first of its two data bytes.
constexpr int MsgRxHeadData = 2;

// Received type codes that the dispatch routes.
constexpr uint8_t MsgVolumeReport = 59;
constexpr uint8_t MsgRweReadAccepted = 122;
constexpr uint8_t MsgRweDataBlock = 129;
constexpr uint8_t MsgRweEvent = 135;
constexpr uint8_t MsgIdentityReport = 181;
constexpr uint8_t MsgReadResult = 184;
constexpr uint8_t MsgKeyReport = 193;

struct TMsgTxQueue {
    uint8_t buffer[MsgTxQueueSize] = {};
    int readPos = 0;
    int writePos = 0;
};

struct TComLvl2Stats {
    // Messages refused whole because they did not fit the free room of the queue.
    uint32_t QueueFullRefused = 0;
    // Received messages too short to hold a type code, not routed.
    uint32_t MessagesWithoutType = 0;
};

// Which key decoder the key report (type 193) goes to: that of the model under test, none for
// the Aspen (whose keys come as head frames) or while no model is chosen.
struct TComLvl2State {
    TMsgTxQueue MsgTxQueue;
    uint8_t MsgRxBuffer[MsgRxBufferSize] = {};
    TComLvl2Stats Stats;
};

// The decoders of received messages, as the dispatch calls them. params points at the first
// data byte of the message (buffer byte 11 of MsgRxBuffer); RxReadResult gets the type code
// (buffer byte 6); RxAspenKeyFrame gets the first of the head frame's two data bytes. Every
// pointer lies inside MsgRxBuffer. Every default drops the message.
class TMsgDecoders {
  public:
    virtual ~TMsgDecoders() = default;
    virtual void RxVolumeReport(const uint8_t* /*params*/) {}
    virtual void RxIdentityReport(const uint8_t* /*params*/) {}
    virtual void RxReadResult(const uint8_t* /*message*/) {}
    // A key report of the long frames; the decoders know whose keys it reports.
    virtual void RxKeyReport(const uint8_t* /*params*/) {}
    virtual void RxAspenKeyFrame(const uint8_t* /*message*/) {}
};

// Queues one length-prefixed message whole. A message that does not fit the free room of the
// queue is refused whole, counted, and false is returned. Since equal positions mean empty, at
// most 1023 bytes wait at once. It does not send: the caller runs LinkStep.
bool MsgQueuePut(TStackJig& jig, const uint8_t* message);
// Queues the message and runs the link step, so that it leaves as soon as the link allows: the
// one way a command reaches the line (the command builders, the monitor's Send). False, and
// nothing sent, when the queue refused it.
bool MsgQueueAndStep(TStackJig& jig, const uint8_t* message);
// One raw byte at writePos, no check of the room: MsgQueuePut uses it after checking.
void MsgQueuePutByte(TStackJig& jig, uint8_t byte);
void MsgQueueClear(TStackJig& jig);
// Takes the oldest message (length byte and bytes) into out, which holds 256 bytes; false when
// the queue is empty.
bool MsgQueueTake(TStackJig& jig, uint8_t* out);
bool MsgQueueEmpty(TStackJig& jig);
// Bytes waiting in the queue, and room left for more.
int MsgQueueUsed(TStackJig& jig);
int MsgQueueFree(TStackJig& jig);

// Routes the message in MsgRxBuffer by its type code, or handles the link reset notice.
void MsgDispatch(TStackJig& jig);
// Copies a message the link accepted into MsgRxBuffer and dispatches it.
void MsgDeliverTransfer(TStackJig& jig, const uint8_t* bytes, int length);
// Copies a head data frame into MsgRxBuffer and dispatches it.
void MsgDeliverHeadFrame(TStackJig& jig, const uint8_t* bytes, int length);
// Hands the two data bytes of a head data frame in MsgRxBuffer to the Aspen decoder.
void MsgDispatchHead(TStackJig& jig);
// Run by the link when an acknowledgement has cleared everything sent and granted credit: the
// memory exchange or the block sender may queue their next message; then the link steps.
void MsgTxReady(TStackJig& jig);
