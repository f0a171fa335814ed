/*
 * Runs the link one step at a time and holds the actions its state handlers share. Frames and
 * timer expiries both arrive at LinkStep, which shows the status and passes control to the chosen
 * format; for the long link, LinkState then selects the handler. Sequence numbers, credit, retry
 * counts and the stored link messages all live in ComLvl1, and FullLinkReset brings them back to a
 * fresh set-up when the link is given up.
 */
#include "comms/Com_lvl1.h"

#include "comms/COM_LVL00.h"
#include "comms/Com_util.h"
#include "comms/LinkTable.h"
#include "comms/StationUpcalls.h"

TComLvl1State ComLvl1;

namespace {
TComLvl1State& L = ComLvl1;

const uint8_t HeadAckMessage[] = {1, HeadAckFrame};

// A new transfer starts at 11 and its first repeat leaves 10, so "Retrying" appears only from the
// second repeat on; 0 means no repeat is pending.
bool RetryingShown(uint8_t retryCount) {
    return retryCount >= 1 && retryCount <= 9;
}
} // namespace

const char* HeadLinkStatusText() {
    return RetryingShown(L.RetryCount) ? LinkTextRetrying : LinkTextEstablished;
}

const char* LongLinkStatusText() {
    switch (L.LinkState) {
    case LinkLostReset: return LinkTextLostReset;
    case LinkLostWait: return LinkTextLostWait;
    case LinkEstablished: return RetryingShown(L.RetryCount) ? LinkTextRetrying : LinkTextEstablished;
    default: return nullptr;
    }
}

const char* LinkStatusText() {
    return ComLvl00.Format->StatusText();
}

void LinkStep() {
    if (!SerialPortIsOpen()) return;
    // One format for the whole step, even if a decoder reached from it chooses another.
    const TFrameFormat& format = *ComLvl00.Format;
    // The text is taken before the step runs, so a state change made by this step shows at the
    // next one. A null text leaves the display alone.
    if (const char* text = format.StatusText()) Upcalls().MonitorSetLinkText(text);
    format.HandleStep();
}

void HandleLongLink() {
    switch (L.LinkState) {
    case LinkLostReset: HandleLinkLostReset(); break;
    case LinkLostWait: HandleLinkLostWait(); break;
    case LinkEstablished: HandleLinkEstablished(); break;
    default: break;
    }
}

void HandleHeadLinkStep() {
    // The one-byte head acknowledgement has no room for a credit grant, so credit is set to one
    // before each step.
    L.SendCredit = 1;
    HandleHeadLink();
}

void LinkTimerExpired(int index) {
    uint8_t* flag = index == 0   ? &L.LinkEstablishExpired
                    : index == 1 ? &L.RetryExpired
                    : index == 2 ? &L.ActivityExpired
                                 : nullptr;
    if (!flag) return;
    *flag = 1;
    // The flag is cleared afterwards even if no handler used it, so an expiry ignored in the
    // current state, or while the port is closed, is not acted on later.
    LinkStep();
    *flag = 0;
}

void SendLinkRequest() {
    L.LinkRequest[2] = L.LinkParam1;
    L.LinkRequest[3] = L.LinkParam2;
    SendLongFrame(L.LinkRequest);
    RestartLinkTimer(0, LinkEstablishIntervalMs);
}

void SendLinkAcknowledge() {
    ComLvl00.Format->SendAcknowledge();
    RestartLinkTimer(2, ActivityIntervalMs);
}

void SendHeadLinkAcknowledge() {
    SendShortFrame(HeadAckMessage);
}

void SendLongLinkAcknowledge() {
    // Names the next transfer expected, so NextRecvSeq must be advanced first: after transfer 1 is
    // accepted, the acknowledgement carries 2.
    L.LinkAcknowledge[2] = L.NextRecvSeq;
    SendLongFrame(L.LinkAcknowledge);
}

// Equal NextSendSeq and LastAckSeq mean nothing is outstanding. Credit is cleared here, so a grant
// from the peer has to be stored after this call.
void InitLinkSequence() {
    L.NextSendSeq = 1;
    L.NextRecvSeq = 1;
    L.LinkAcknowledge[3] = 1;
    L.SendCredit = 0;
    L.LastAckSeq = 1;
    L.RetryCount = 0;
    L.ActivityCount = SupervisionExpiries;
    L.CreditWaitTicks = 0;
}

void InitLinkParameters() {
    L.LinkParam1 = 14;
    L.LinkParam2 = 1;
    L.LinkRequestAttempts = 0;
}

// Lowering still returns false; agreement needs a further request. With ours at 14 and 1, a peer's
// 8 and 1 lowers ours to 8, and its next 8 and 1 gives true.
bool NegotiateLinkParameters(uint8_t peerParam1, uint8_t peerParam2) {
    if (L.LinkParam1 == peerParam1 && L.LinkParam2 == peerParam2) return true;
    if (peerParam1 < L.LinkParam1) L.LinkParam1 = peerParam1;
    if (peerParam2 < L.LinkParam2) L.LinkParam2 = peerParam2;
    return false;
}

void CountLinkRequestAttempt() {
    ++L.LinkRequestAttempts;
    // The expiry handler counts before it sends, so the request following the twentieth attempt
    // already carries the restored parameters.
    if (L.LinkRequestAttempts >= LinkRequestAttemptLimit) {
        L.LinkState = LinkLostReset;
        // Parameters lowered by a unit that then kept its own would never agree: start again
        // from ours (and count the attempts anew).
        InitLinkParameters();
    }
}

void EnterLinkEstablished() {
    // InitLinkSequence must have run, because this acknowledgement has to name 1 for a new link.
    SendLinkAcknowledge();
    L.LinkState = LinkEstablished;
}

void RetryLastTransfer() {
    // RetryCount must be above 0 here, or it would wrap to 255. From 11, ten calls repeat the
    // transfer and the eleventh resets the link.
    --L.RetryCount;
    if (L.RetryCount == 0) {
        FullLinkReset();
        return;
    }
    SendLongFrame(L.LinkTransfer);
    RestartLinkTimer(1, RetryIntervalMs);
}

void FullLinkReset() {
    ++L.Stats.FullLinkResets;
    InitLinkSequence();
    // Has to precede SendLinkRequest, which copies the parameters into the request.
    InitLinkParameters();
    RestartLinkTimer(0, 0);
    RestartLinkTimer(1, 0);
    RestartLinkTimer(2, 0);
    // A long frame whatever the model.
    SendLinkRequest();
    RestartLinkTimer(0, LinkEstablishIntervalMs);
    L.LinkRequestAnswered = 0;
    LinkUp().ClearQueue();
    // Also zeroes the frame count, which ends a DrainReceivedFrames loop this reset was reached
    // from.
    ResetReceiveState();
    L.LinkState = LinkLostReset;
    // Delivered as a received message of its own, which the message layer tells apart.
    static constexpr uint8_t notice[LinkResetNoticeLength] = {LinkResetNoticeCode};
    // Comes last, so that a step nested in the delivery finds the reset complete.
    LinkUp().DeliverTransfer(notice, LinkResetNoticeLength);
}
