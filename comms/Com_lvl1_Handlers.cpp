// The three states of the numbered link.
#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "comms/Com_util.h"
#include "comms/LinkJig.h"
#include "comms/LinkTable.h"
#include "comms/StationUpcalls.h"

#include <cstring>

namespace {

bool FramePresent(TLinkJig& jig) {
    uint8_t* const Frame = jig.ComLvl00.CurrentFrame;
    return Frame[0] != 0;
}
void MarkFrameHandled(TLinkJig& jig) {
    uint8_t* const Frame = jig.ComLvl00.CurrentFrame;
    Frame[0] = 0;
}

// While the link is lost, timer 0 repeats the link request and counts the attempt.
bool HandleLinkRequestExpiry(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    if (!L.LinkEstablishExpired) return false;
    L.LinkEstablishExpired = 0;
    L.LinkRequestAnswered = 0;
    CountLinkRequestAttempt(jig);
    SendLinkRequest(jig);
    return true;
}

// Answers a received frame with a link request, at most once per tick of timer 0: a unit that
// answers every link request at once would otherwise keep both sides sending them back and forth
// as fast as the line goes.
void AnswerWithLinkRequest(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    if (L.LinkRequestAnswered) return;
    L.LinkRequestAnswered = 1;
    SendLinkRequest(jig);
}

// An acknowledge can end a set-up only if it names 1, the first number of a new link: one naming
// another comes from a unit still on the link before, and taken for the end of a set-up it would
// acknowledge our first transfer as its repeat, never delivered.
bool AcknowledgeEndsSetUp(TLinkJig& jig) {
    uint8_t* const Frame = jig.ComLvl00.CurrentFrame;
    return Frame[1] == LinkAcknowledgeType && Frame[2] == 1;
}

bool TransferOutstanding(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    return L.NextSendSeq != L.LastAckSeq;
}

// The unit starts the set-up anew. A transfer still unacknowledged is given up: sent again after
// the new set-up it could reach the unit twice, so the operator is told of the loss instead.
void RestartSetUp(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    ++L.Stats.SetUpRestarts;
    if (TransferOutstanding(jig)) {
        ++L.Stats.TransfersLost;
        jig.Upcalls().MessageLost(TransferLostText);
    }
    L.RetryCount = 0;
    L.LinkRequestAnswered = 0;
    SendLinkRequest(jig);
    L.LinkState = LinkLostWait;
}

// Queued messages that have waited for credit longer than the supervision interval: the unit's
// acknowledgement was lost and none will come, while its own transfers keep supervision content.
// The link has failed. Counted at the ticks of timer 0, which keeps running while established.
bool CreditStalled(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    if (!L.LinkEstablishExpired) return false;
    L.LinkEstablishExpired = 0;
    const bool waiting = L.SendCredit == 0 && !TransferOutstanding(jig) && jig.LinkUp().MessagesWaiting();
    L.CreditWaitTicks = waiting ? static_cast<uint8_t>(L.CreditWaitTicks + 1) : 0;
    if (L.CreditWaitTicks <= CreditWaitTickLimit) return false;
    ++L.Stats.CreditStalls;
    FullLinkReset(jig);
    return true;
}

// Part A of an established step: repeat the last transfer when its retry is due, otherwise send
// the next queued message if the peer has granted credit.
void SendPart(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    if (L.RetryCount != 0 && L.RetryExpired) {
        L.RetryExpired = 0;
        L.RepeatAnswered = 0;
        RetryLastTransfer(jig);
        return;
    }
    // One transfer in flight: a retransmission repeats only the last one sent.
    if (L.SendCredit == 0 || TransferOutstanding(jig)) return;
    uint8_t message[LinkMessageSize];
    uint8_t transfer[LinkMessageSize];
    while (jig.LinkUp().TakeNextMessage(message)) {
        const int n = message[0];
        // A message the frame cannot carry is dropped here, so that the link never waits for
        // the acknowledgement of a transfer that did not go out; the next one is tried at once.
        if (n > LinkTransferMaxMessage) {
            ++L.Stats.TransfersDroppedTooLong;
            continue;
        }
        transfer[0] = static_cast<uint8_t>(n + 4);
        transfer[1] = LinkTransferType;
        transfer[2] = L.NextSendSeq;
        transfer[3] = 0x01;
        transfer[4] = 0x00;
        std::memcpy(&transfer[5], &message[1], static_cast<size_t>(n));
        if (!SendLongFrame(jig, transfer)) {
            ++L.Stats.TransfersDroppedTooLong;
            continue;
        }
        std::memcpy(L.LinkTransfer, transfer, static_cast<size_t>(n) + 5);
        ++L.NextSendSeq;
        --L.SendCredit;
        RestartLinkTimer(jig, 1, RetryIntervalMs);
        L.RetryCount = RetriesPerTransfer;
        L.RepeatAnswered = 0;
        // The wait for credit, if any, is over, even if no tick of timer 0 saw it end.
        L.CreditWaitTicks = 0;
        return;
    }
}

void ReceiveAcknowledge(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    uint8_t* const Frame = jig.ComLvl00.CurrentFrame;
    const uint8_t r = Frame[2];
    const uint8_t k = Frame[3];
    const uint8_t sinceAck = static_cast<uint8_t>(r - L.LastAckSeq);
    const uint8_t outstanding = static_cast<uint8_t>(L.NextSendSeq - L.LastAckSeq);
    if (sinceAck > outstanding) {
        FullLinkReset(jig);
        return;
    }
    L.ActivityCount = SupervisionExpiries;
    // The credit counts from r: what is still outstanding takes its share first, so that a
    // repeated acknowledgement opens no room.
    const uint8_t stillOutstanding = static_cast<uint8_t>(L.NextSendSeq - r);
    L.SendCredit = k > stillOutstanding ? static_cast<uint8_t>(k - stillOutstanding) : 0;
    if (r == L.NextSendSeq) {
        L.RetryCount = 0;
        L.LastAckSeq = r;
        if (L.SendCredit != 0) {
            MarkFrameHandled(jig);
            jig.LinkUp().TransmitReady();
        }
    } else if (r == L.LastAckSeq && !L.RepeatAnswered) {
        // A repeated acknowledgement repeats the transfer in flight, once for a burst of them: a
        // unit acknowledges every copy, so a resend for each repeat would put one more repeat in
        // circulation with each transfer until they outnumber the retries.
        L.RepeatAnswered = 1;
        RetryLastTransfer(jig);
    }
}

void ReceiveTransfer(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    uint8_t* const Frame = jig.ComLvl00.CurrentFrame;
    const uint8_t s = Frame[2];
    L.ActivityCount = SupervisionExpiries;
    if (s == L.NextRecvSeq) {
        ++L.NextRecvSeq;
        SendLinkAcknowledge(jig);
        const int length = Frame[0];
        MarkFrameHandled(jig);
        jig.LinkUp().DeliverTransfer(&Frame[1], length);
    } else if (static_cast<uint8_t>(s - L.NextRecvSeq) == 1 || static_cast<uint8_t>(L.NextRecvSeq - s) == 1) {
        // A repeat of the transfer before (or one ahead): acknowledged, not delivered.
        SendLinkAcknowledge(jig);
    } else {
        InitLinkParameters(jig);
        RestartSetUp(jig);
    }
}

// Part B of an established step: supervision, then the frame received.
void SuperviseAndReceive(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    uint8_t* const Frame = jig.ComLvl00.CurrentFrame;
    if (L.ActivityExpired) {
        L.ActivityExpired = 0;
        --L.ActivityCount;
        if (L.ActivityCount == 0)
            FullLinkReset(jig);
        else
            SendLinkAcknowledge(jig); // a keep-alive, which also restarts the supervision timer
        return;
    }
    if (!FramePresent(jig)) return;
    switch (Frame[1]) {
    case LinkAcknowledgeType: ReceiveAcknowledge(jig); break;
    case LinkRequestType:
        NegotiateLinkParameters(jig, Frame[2], Frame[3]);
        RestartSetUp(jig);
        break;
    case LinkTransferType: ReceiveTransfer(jig); break;
    default: break;
    }
}
} // namespace

void HandleLinkLostReset(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    uint8_t* const Frame = jig.ComLvl00.CurrentFrame;
    if (HandleLinkRequestExpiry(jig)) return;
    if (!FramePresent(jig)) return;
    MarkFrameHandled(jig);
    if (Frame[1] == LinkRequestType) NegotiateLinkParameters(jig, Frame[2], Frame[3]);
    // A unit may answer a link request with a link acknowledge: the request that answers this
    // frame is then acknowledged, which ends the set-up in LinkLostWait.
    if (Frame[1] == LinkRequestType || AcknowledgeEndsSetUp(jig)) L.LinkState = LinkLostWait;
    AnswerWithLinkRequest(jig);
}

void HandleLinkLostWait(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    uint8_t* const Frame = jig.ComLvl00.CurrentFrame;
    if (HandleLinkRequestExpiry(jig)) return;
    if (!FramePresent(jig)) return;
    MarkFrameHandled(jig);
    switch (Frame[1]) {
    case LinkRequestType:
        if (NegotiateLinkParameters(jig, Frame[2], Frame[3])) {
            InitLinkSequence(jig);
            // No acknowledgement of the unit's has granted credit, and a unit may send none
            // until a transfer reaches it: the link opens with one transfer, and the unit's
            // acknowledgement of it paces the rest.
            L.SendCredit = 1;
            EnterLinkEstablished(jig);
        } else {
            AnswerWithLinkRequest(jig);
        }
        break;
    case LinkAcknowledgeType:
        if (!AcknowledgeEndsSetUp(jig)) {
            AnswerWithLinkRequest(jig);
            break;
        }
        InitLinkSequence(jig);
        L.SendCredit = Frame[3];
        EnterLinkEstablished(jig);
        break;
    case LinkTransferType: AnswerWithLinkRequest(jig); break;
    default: break;
    }
}

void HandleLinkEstablished(TLinkJig& jig) {
    if (CreditStalled(jig)) return;
    SendPart(jig);
    SuperviseAndReceive(jig);
    MarkFrameHandled(jig);
}
