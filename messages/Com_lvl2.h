#pragma once
// The message layer: the outgoing message queue, the receive buffer and the dispatch of
// received messages, and the hook the link runs when the unit is ready for more. The link
// reaches it only through the table that MsgInstallLinkTable installs; it reaches the decoders
// only through the table that the decoders install with MsgInstallDecoders.
//
// A message is one length byte L followed by exactly L bytes. On the numbered link its bytes are
// 0, the type code, the index word and the count word (high byte first), then the data; in
// MsgRxBuffer after a link transfer the four link header bytes come first, so the type code is
// buffer byte 6 and the first data byte buffer byte 11.
#include <cstdint>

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
enum class KeyReportRoute : uint8_t { None, Birch, Cedar, Larch };

struct TComLvl2State {
    TMsgTxQueue MsgTxQueue;
    uint8_t MsgRxBuffer[MsgRxBufferSize] = {};
    KeyReportRoute KeyReports = KeyReportRoute::None;
    TComLvl2Stats Stats;
};

// The decoders of received messages. params points at the first data byte of the message
// (buffer byte 11 of MsgRxBuffer); RxReadResult gets the type code (buffer byte 6);
// RxAspenKeyFrame gets the first of the head frame's two data bytes. Every pointer lies inside
// MsgRxBuffer. An entry may be nullptr.
struct TMsgDecoders {
    void (*RxVolumeReport)(const uint8_t* params);
    void (*RxIdentityReport)(const uint8_t* params);
    void (*RxReadResult)(const uint8_t* message);
    void (*RxBirchKeyReport)(const uint8_t* params);
    void (*RxCedarKeyReport)(const uint8_t* params);
    void (*RxLarchKeyReport)(const uint8_t* params);
    void (*RxAspenKeyFrame)(const uint8_t* message);
};

// Installs the decoders (not owned); nullptr installs none, and every message is then dropped.
void MsgInstallDecoders(const TMsgDecoders* decoders);
// Installs the message layer's table for the link (comms/LinkTable.h).
void MsgInstallLinkTable();
// Chooses the key decoder of the model under test.
void MsgRouteKeyReports(KeyReportRoute route);

// The one program-wide message layer; a test restores the start state with ComLvl2 = TComLvl2State{}.
extern TComLvl2State ComLvl2;

// Queues one length-prefixed message whole. A message that does not fit the free room of the
// queue is refused whole, counted, and false is returned. Since equal positions mean empty, at
// most 1023 bytes wait at once. It does not send: the caller runs LinkStep.
bool MsgQueuePut(const uint8_t* message);
// One raw byte at writePos, no check of the room: MsgQueuePut uses it after checking.
void MsgQueuePutByte(uint8_t byte);
void MsgQueueClear();
// Takes the oldest message (length byte and bytes) into out, which holds 256 bytes; false when
// the queue is empty.
bool MsgQueueTake(uint8_t* out);
bool MsgQueueEmpty();
// Bytes waiting in the queue, and room left for more.
int MsgQueueUsed();
int MsgQueueFree();

// Routes the message in MsgRxBuffer by its type code, or handles the link reset notice.
void MsgDispatch();
// Copies a message the link accepted into MsgRxBuffer and dispatches it.
void MsgDeliverTransfer(const uint8_t* bytes, int length);
// Copies a head data frame into MsgRxBuffer and dispatches it.
void MsgDeliverHeadFrame(const uint8_t* bytes, int length);
// Hands the two data bytes of a head data frame in MsgRxBuffer to the Aspen decoder.
void MsgDispatchHead();
// Run by the link when an acknowledgement has cleared everything sent and granted credit: the
// memory exchange or the block sender may queue their next message; then the link steps.
void MsgTxReady();
