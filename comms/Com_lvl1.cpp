#include "comms/Com_lvl1.h"

#include "comms/COM_LVL00.h"
#include "comms/Com_util.h"
#include "comms/LinkJig.h"
#include "comms/LinkTable.h"
#include "comms/StationUpcalls.h"

namespace {

const uint8_t HeadAckMessage[] = {1, HeadAckFrame};

// A new transfer starts at 11 and its first repeat leaves 10, so "Retrying" appears only from the
// second repeat on; 0 means no repeat is pending.
bool RetryingShown(uint8_t retryCount) {
    return retryCount >= 1 && retryCount <= 9;
}
} // namespace

const char* HeadLinkStatusText(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    return RetryingShown(L.RetryCount) ? LinkTextRetrying : LinkTextEstablished;
}

const char* LongLinkStatusText(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    switch (L.LinkState) {
    case LinkLostReset: return LinkTextLostReset;
    case LinkLostWait: return LinkTextLostWait;
    case LinkEstablished: return RetryingShown(L.RetryCount) ? LinkTextRetrying : LinkTextEstablished;
    default: return nullptr;
    }
}

void LinkStep(TLinkJig& jig) {
    if (!SerialPortIsOpen(jig)) return;
    // One format for the whole step, even if a decoder reached from it chooses another.
    const TFrameFormat& format = *jig.ComLvl00.Format;
    if (const char* text = format.StatusText(jig)) jig.Upcalls().MonitorSetLinkText(text);
    format.HandleStep(jig);
}

void StartLink(TLinkJig& jig, uint16_t portNumber) {
    if (OpenSerialPort(jig, portNumber)) FullLinkReset(jig);
}

void HandleLongLink(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    switch (L.LinkState) {
    case LinkLostReset: HandleLinkLostReset(jig); break;
    case LinkLostWait: HandleLinkLostWait(jig); break;
    case LinkEstablished: HandleLinkEstablished(jig); break;
    default: break;
    }
}

void HandleHeadLinkStep(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    L.SendCredit = 1;
    HandleHeadLink(jig);
}

void LinkTimerExpired(TLinkJig& jig, int index) {
    TComLvl1State& L = jig.ComLvl1;
    uint8_t* flag = index == 0   ? &L.LinkEstablishExpired
                    : index == 1 ? &L.RetryExpired
                    : index == 2 ? &L.ActivityExpired
                                 : nullptr;
    if (!flag) return;
    *flag = 1;
    LinkStep(jig);
    *flag = 0;
}

void SendLinkRequest(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    L.LinkRequest[2] = L.LinkParam1;
    L.LinkRequest[3] = L.LinkParam2;
    SendLongFrame(jig, L.LinkRequest);
    RestartLinkTimer(jig, 0, LinkEstablishIntervalMs);
}

void SendLinkAcknowledge(TLinkJig& jig) {
    jig.ComLvl00.Format->SendAcknowledge(jig);
    RestartLinkTimer(jig, 2, ActivityIntervalMs);
}

void SendHeadLinkAcknowledge(TLinkJig& jig) {
    SendShortFrame(jig, HeadAckMessage);
}

void SendLongLinkAcknowledge(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    L.LinkAcknowledge[2] = L.NextRecvSeq;
    SendLongFrame(jig, L.LinkAcknowledge);
}

void InitLinkSequence(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    L.NextSendSeq = 1;
    L.NextRecvSeq = 1;
    L.LinkAcknowledge[3] = 1;
    L.SendCredit = 0;
    L.LastAckSeq = 1;
    L.RetryCount = 0;
    L.RepeatAnswered = 0;
    L.ActivityCount = SupervisionExpiries;
    L.CreditWaitTicks = 0;
}

void InitLinkParameters(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    L.LinkParam1 = OwnLinkParam1;
    L.LinkParam2 = OwnLinkParam2;
    L.LinkRequestAttempts = 0;
}

bool NegotiateLinkParameters(TLinkJig& jig, uint8_t peerParam1, uint8_t peerParam2) {
    TComLvl1State& L = jig.ComLvl1;
    if (L.LinkParam1 == peerParam1 && L.LinkParam2 == peerParam2) return true;
    // From the unit's latest request, not the lowest it ever asked for: a unit that once offered
    // lower parameters and then keeps to its own is met at once, not after the set-up has
    // started again from ours.
    L.LinkParam1 = peerParam1 < OwnLinkParam1 ? peerParam1 : OwnLinkParam1;
    L.LinkParam2 = peerParam2 < OwnLinkParam2 ? peerParam2 : OwnLinkParam2;
    return false;
}

void CountLinkRequestAttempt(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    ++L.LinkRequestAttempts;
    if (L.LinkRequestAttempts >= LinkRequestAttemptLimit) {
        L.LinkState = LinkLostReset;
        // Parameters lowered by a unit that then kept its own would never agree: start again
        // from ours (and count the attempts anew).
        InitLinkParameters(jig);
    }
}

void EnterLinkEstablished(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    SendLinkAcknowledge(jig);
    L.LinkState = LinkEstablished;
}

void RetryLastTransfer(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    --L.RetryCount;
    if (L.RetryCount == 0) {
        FullLinkReset(jig);
        return;
    }
    SendLongFrame(jig, L.LinkTransfer);
    RestartLinkTimer(jig, 1, RetryIntervalMs);
}

void FullLinkReset(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    ++L.Stats.FullLinkResets;
    InitLinkSequence(jig);
    InitLinkParameters(jig);
    RestartLinkTimer(jig, 0, 0);
    RestartLinkTimer(jig, 1, 0);
    RestartLinkTimer(jig, 2, 0);
    // A long frame whatever the model.
    SendLinkRequest(jig);
    RestartLinkTimer(jig, 0, LinkEstablishIntervalMs);
    L.LinkRequestAnswered = 0;
    jig.LinkUp().ClearQueue();
    ResetReceiveState(jig);
    L.LinkState = LinkLostReset;
    // Delivered as a received message of its own, which the message layer tells apart.
    static constexpr uint8_t notice[LinkResetNoticeLength] = {LinkResetNoticeCode};
    jig.LinkUp().DeliverTransfer(notice, LinkResetNoticeLength);
}
