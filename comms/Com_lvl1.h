#pragma once
// The data link with the unit under test: for the Birch, Cedar and Larch a numbered link with
// set-up by exchanged link requests, acknowledgements that grant send credit, retransmission and
// supervision; for the Aspen a head link in which every message is acknowledged and repeated
// until it is.
//
// Everything is driven by LinkStep, run once per received frame (in the jig's ComLvl00.CurrentFrame), once
// per link timer expiry and once after a message has been queued. Steps nest: a decoder reached
// from a step may queue a message and run LinkStep again. So a step marks its frame handled
// before it calls upward, and a handler clears an expiry flag before acting on it.
#include <cstdint>

struct TLinkJig;

// Values of LinkState (the long-frame link only).
constexpr uint8_t LinkLostReset = 1;
constexpr uint8_t LinkLostWait = 2;
constexpr uint8_t LinkEstablished = 3;

// Type of a long frame, its byte 1 in CurrentFrame.
constexpr uint8_t LinkRequestType = 0x01;
constexpr uint8_t LinkAcknowledgeType = 0x02;
constexpr uint8_t LinkTransferType = 0x04;

// Most message bytes a link transfer carries: its length byte also counts the four header bytes.
constexpr int LinkTransferMaxMessage = 255 - 4;
constexpr int LinkMessageSize = 256;

// The link parameters the station asks for; it agrees to lower ones a unit asks for.
constexpr uint8_t OwnLinkParam1 = 14;
constexpr uint8_t OwnLinkParam2 = 1;

constexpr uint32_t LinkEstablishIntervalMs = 500;
constexpr uint32_t RetryIntervalMs = 300;
constexpr uint32_t ActivityIntervalMs = 15000;
constexpr uint8_t RetriesPerTransfer = 11;
constexpr uint8_t SupervisionExpiries = 5;
constexpr uint8_t LinkRequestAttemptLimit = 20;
// Ticks of timer 0 that queued messages may wait for credit before the link counts as failed:
// the supervision interval.
constexpr uint8_t CreditWaitTickLimit = ActivityIntervalMs / LinkEstablishIntervalMs;

// The link reset notice that FullLinkReset delivers upward as a one-byte message.
constexpr uint8_t LinkResetNoticeLength = 1;
constexpr uint8_t LinkResetNoticeCode = 255;

constexpr const char* LinkTextLostReset = "Link Lost - Reset";
constexpr const char* LinkTextLostWait = "Link Lost - Wait";
constexpr const char* LinkTextEstablished = "Link Established ";
constexpr const char* LinkTextRetrying = "Retrying ";

// What the link refused or dropped, by reason.
struct TComLvl1Stats {
    // Queued messages whose link transfer could not be sent: more than 251 bytes, or a frame
    // too long for the transmit buffer.
    uint32_t TransfersDroppedTooLong = 0;
    // Queued head messages whose head frame would not fit the transmit buffer.
    uint32_t HeadMessagesDroppedTooLong = 0;
    uint32_t FullLinkResets = 0;
    // Set-ups the unit started anew while the link was established.
    uint32_t SetUpRestarts = 0;
    // Transfers given up unacknowledged because the unit started the set-up anew.
    uint32_t TransfersLost = 0;
    // Full link resets because queued messages waited for credit longer than the supervision
    // interval.
    uint32_t CreditStalls = 0;
};

// Told to the operator when a transfer is given up unacknowledged.
constexpr const char* TransferLostText =
    "A command to the unit was lost: the unit started the link again before acknowledging it.";

struct TComLvl1State {
    uint8_t LinkState = LinkLostReset;

    // Unsigned 8-bit, arithmetic modulo 256.
    uint8_t NextSendSeq = 0;
    uint8_t NextRecvSeq = 0;
    uint8_t LastAckSeq = 0;
    uint8_t SendCredit = 0;
    uint8_t RetryCount = 0;
    uint8_t ActivityCount = 0;
    uint8_t LinkRequestAttempts = 0;
    uint8_t LinkParam1 = OwnLinkParam1;
    uint8_t LinkParam2 = OwnLinkParam2;
    // A link request went out in answer to a frame since the last tick of timer 0.
    uint8_t LinkRequestAnswered = 0;
    // Ticks of timer 0 in a row at which queued messages waited for credit.
    uint8_t CreditWaitTicks = 0;
    // The transfer in flight was repeated for a repeated acknowledgement since it was sent or
    // last repeated by timer 1: further repeats of that acknowledgement in the same retry period
    // are the same news, and repeat nothing.
    uint8_t RepeatAnswered = 0;

    // Set only for the step run by their own timer's handler.
    uint8_t LinkEstablishExpired = 0;
    uint8_t RetryExpired = 0;
    uint8_t ActivityExpired = 0;

    // The three link messages, each a length byte and the message. LinkTransfer keeps the last
    // transfer sent, so that a retransmission repeats it unchanged.
    uint8_t LinkRequest[5] = {4, LinkRequestType, 14, 1, 0x01};
    uint8_t LinkAcknowledge[5] = {4, LinkAcknowledgeType, 0, 1, 0x00};
    uint8_t LinkTransfer[LinkMessageSize] = {4, LinkTransferType, 0, 0x01, 0x00};

    // The last message sent on the head link, for retransmission; holds any queued message.
    uint8_t HeadTransmitCopy[LinkMessageSize] = {};

    TComLvl1Stats Stats;
};

// Drives the link once: run for every received frame, every timer expiry, and after a message
// has been queued. Does nothing while the port is closed.
void LinkStep(TLinkJig& jig);
// The operator's Start (the main window's and the serial monitor's): opens the port with the
// given COM number and, once it is open, resets the link so that it is set up anew.
void StartLink(TLinkJig& jig, uint16_t portNumber);
// Returns the whole link to its starting point and begins to establish it anew: sequence and
// parameters reset, timers restarted, a link request sent, the outgoing queue and the received
// frames discarded, and the link reset notice dispatched (a beep; the memory exchange stops).
void FullLinkReset(TLinkJig& jig);
// The handler of link timer 0, 1 or 2: sets its expiry flag, runs LinkStep, clears the flag.
void LinkTimerExpired(TLinkJig& jig, int index);

// The pieces of the link, for the handlers and for tests.
void SendLinkRequest(TLinkJig& jig);
void SendLinkAcknowledge(TLinkJig& jig);
void InitLinkSequence(TLinkJig& jig);
void InitLinkParameters(TLinkJig& jig);
// True when the peer's parameters equal ours; otherwise ours become the peer's, but never more
// than our own.
bool NegotiateLinkParameters(TLinkJig& jig, uint8_t peerParam1, uint8_t peerParam2);
void CountLinkRequestAttempt(TLinkJig& jig);
void EnterLinkEstablished(TLinkJig& jig);
void RetryLastTransfer(TLinkJig& jig);
void HandleLinkLostReset(TLinkJig& jig);
void HandleLinkLostWait(TLinkJig& jig);
void HandleLinkEstablished(TLinkJig& jig);
void HandleHeadLink(TLinkJig& jig);

// What each frame format runs (see comms/FrameFormat.h).
const char* LongLinkStatusText(TLinkJig& jig);
const char* HeadLinkStatusText(TLinkJig& jig);
void HandleLongLink(TLinkJig& jig);
void HandleHeadLinkStep(TLinkJig& jig);
void SendLongLinkAcknowledge(TLinkJig& jig);
void SendHeadLinkAcknowledge(TLinkJig& jig);
