#pragma once
// The message layer: the outgoing message queue, the receive buffer and the dispatch of
// received messages. (Contract; the implementation comes with the link.)
#include <cstdint>

constexpr int MsgTxQueueSize = 1024;
constexpr int MsgRxBufferSize = 256;

// Queues one length-prefixed message whole. A message that does not fit the free room of the
// queue is refused whole, counted, and false is returned.
bool MsgQueuePut(const uint8_t* message);
void MsgQueuePutByte(uint8_t byte);
void MsgQueueClear();
// Takes the oldest message (length byte and bytes) into out, which holds 256 bytes; false when
// the queue is empty.
bool MsgQueueTake(uint8_t* out);
bool MsgQueueEmpty();

void MsgDispatch();
void MsgDispatchHead();
void MsgTxReady();
