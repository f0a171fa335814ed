#include "comms/Com_lvl1.h"

#include "app/Dat_unit.h"
#include "comms/COM_LVL00.h"
#include "comms/Com_util.h"
#include "comms/StationUpcalls.h"
#include "messages/Com_lvl2.h"

TComLvl1State ComLvl1;

namespace {
TComLvl1State& L = ComLvl1;

const uint8_t HeadAckMessage[] = {1, HeadAckFrame};

bool RetryingShown(uint8_t retryCount) {
    return retryCount >= 1 && retryCount <= 9;
}
} // namespace

const char* LinkStatusText() {
    if (Dat.SelectedModel == ModelAspen)
        return RetryingShown(L.RetryCount) ? LinkTextRetrying : LinkTextEstablished;
    switch (L.LinkState) {
    case LinkLostReset: return LinkTextLostReset;
    case LinkLostWait: return LinkTextLostWait;
    case LinkEstablished: return RetryingShown(L.RetryCount) ? LinkTextRetrying : LinkTextEstablished;
    default: return nullptr;
    }
}

void LinkStep() {
    if (!SerialPortIsOpen()) return;
    if (const char* text = LinkStatusText()) Upcalls().MonitorSetLinkText(text);
    if (Dat.SelectedModel == ModelAspen) {
        L.SendCredit = 1;
        HandleHeadLink();
        return;
    }
    switch (L.LinkState) {
    case LinkLostReset: HandleLinkLostReset(); break;
    case LinkLostWait: HandleLinkLostWait(); break;
    case LinkEstablished: HandleLinkEstablished(); break;
    default: break;
    }
}

void LinkTimerExpired(int index) {
    uint8_t* flag = index == 0   ? &L.LinkEstablishExpired
                    : index == 1 ? &L.RetryExpired
                    : index == 2 ? &L.ActivityExpired
                                 : nullptr;
    if (!flag) return;
    *flag = 1;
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
    if (Dat.SelectedModel == ModelAspen) {
        SendShortFrame(HeadAckMessage);
    } else {
        L.LinkAcknowledge[2] = L.NextRecvSeq;
        SendLongFrame(L.LinkAcknowledge);
    }
    RestartLinkTimer(2, ActivityIntervalMs);
}

void InitLinkSequence() {
    L.NextSendSeq = 1;
    L.NextRecvSeq = 1;
    L.LinkAcknowledge[3] = 1;
    L.SendCredit = 0;
    L.LastAckSeq = 1;
    L.RetryCount = 0;
    L.ActivityCount = SupervisionExpiries;
}

void InitLinkParameters() {
    L.LinkParam1 = 14;
    L.LinkParam2 = 1;
    L.LinkRequestAttempts = 0;
}

bool NegotiateLinkParameters(uint8_t peerParam1, uint8_t peerParam2) {
    if (L.LinkParam1 == peerParam1 && L.LinkParam2 == peerParam2) return true;
    if (peerParam1 < L.LinkParam1) L.LinkParam1 = peerParam1;
    if (peerParam2 < L.LinkParam2) L.LinkParam2 = peerParam2;
    return false;
}

void CountLinkRequestAttempt() {
    ++L.LinkRequestAttempts;
    if (L.LinkRequestAttempts >= LinkRequestAttemptLimit) {
        L.LinkRequestAttempts = 0;
        L.LinkState = LinkLostReset;
    }
}

void EnterLinkEstablished() {
    SendLinkAcknowledge();
    L.LinkState = LinkEstablished;
}

void RetryLastTransfer() {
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
    InitLinkParameters();
    RestartLinkTimer(0, 0);
    RestartLinkTimer(1, 0);
    RestartLinkTimer(2, 0);
    // A long frame whatever the model.
    SendLinkRequest();
    RestartLinkTimer(0, LinkEstablishIntervalMs);
    MsgQueueClear();
    ResetReceiveState();
    L.LinkState = LinkLostReset;
    ComLvl2.MsgRxBuffer[0] = LinkResetNoticeLength;
    ComLvl2.MsgRxBuffer[1] = LinkResetNoticeCode;
    MsgDispatch();
}
