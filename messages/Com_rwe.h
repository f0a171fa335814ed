#pragma once
// The memory read exchange, and the block sender that sends an image to the unit as a header, a
// run of 128-byte data blocks and an end message. Both pace themselves on the link's send credit
// and acknowledgements through MsgTxReady and MsgDispatch.
#include <cstdint>

struct TStackJig;

// States of the read exchange.
constexpr int RweIdle = 0;
constexpr int RweStart = 1;
constexpr int RweAwaitAccept = 2;
constexpr int RweReceiving = 3;

// Kinds of exchange: none until the first RweStartRead.
constexpr int RweKindNone = 0;
constexpr int RweKindMemoryRead = 1;

constexpr int BlockSize = 128;
// The image the block sender can hold: 8 blocks, the size of the unit's memory that a read covers.
constexpr int BlockSendSourceBlocks = 8;
constexpr int BlockSendSourceSize = BlockSendSourceBlocks * BlockSize;

struct TComRweState {
    int ExchangeKind = RweKindNone;
    int ExchangeState = RweIdle;
    int RweWaitingForCredit = 0;
    int Address = 0;
    int Length = 0;
    int ExpectedCount = 0;
    int BlockCounter = 0;

    int BlockSendActive = 0;
    int StepsLeft = 0;
    int MessageIndex = 0;
    int BlockNumber = 0;
    uint16_t HeaderWord = 0;
    uint8_t BlockSendSource[BlockSendSourceSize] = {};
    // Data blocks that would have been read from beyond the source: the sender stopped instead.
    uint32_t BlocksBeyondSource = 0;
    // Exchanges and block sends stopped because the outgoing queue refused their message.
    uint32_t StoppedByFullQueue = 0;
};

// Told to the operator when the outgoing queue refuses a message of the exchange or the sender.
constexpr const char* RweReadRefusedText = "Memory read stopped: the outgoing queue is full.";
constexpr const char* BlockSendRefusedText = "Block send stopped: the outgoing queue is full.";

// Starts a read of length bytes from address, replacing any exchange under way.
void RweStartRead(TStackJig& jig, int address, int length);
// One step of the read exchange; does nothing before the first RweStartRead.
void RweStep(TStackJig& jig);
// Returns the exchange to idle; it no longer waits for credit either.
void RweAbort(TStackJig& jig);

// Starts the block sender for blocks data blocks (1 to 8) of source with the given header word;
// false, and nothing started, for a count outside that range.
bool BlockSendStart(TStackJig& jig, const uint8_t* source, int blocks, uint16_t headerWord);
// One step of the block sender: queues its next message, or stops after the end message.
void BlockSendStep(TStackJig& jig);
