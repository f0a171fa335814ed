// The head link of the Aspen: each message sent is repeated until the head acknowledgement.
#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "comms/Com_util.h"
#include "comms/LinkTable.h"

#include <cstring>

namespace {
TComLvl1State& L = ComLvl1;
uint8_t* const Frame = ComLvl00.CurrentFrame;

void RepeatHeadMessage() {
    L.RetryExpired = 0;
    --L.RetryCount;
    if (L.RetryCount == 0) {
        FullLinkReset();
        return;
    }
    SendShortFrame(L.HeadTransmitCopy);
    RestartLinkTimer(1, RetryIntervalMs);
}

// Sends the next queued message; false when the queue held none that could go out.
bool SendNextHeadMessage() {
    uint8_t message[LinkMessageSize];
    while (LinkUp().TakeNextMessage(message)) {
        // A message whose head frame would not fit is dropped rather than left to be repeated.
        if (!SendShortFrame(message)) {
            ++L.Stats.HeadMessagesDroppedTooLong;
            continue;
        }
        std::memcpy(L.HeadTransmitCopy, message, static_cast<size_t>(message[0]) + 1);
        ++L.NextSendSeq;
        --L.SendCredit;
        RestartLinkTimer(1, RetryIntervalMs);
        L.RetryCount = RetriesPerTransfer;
        return true;
    }
    return false;
}
} // namespace

void HandleHeadLink() {
    if (L.RetryCount != 0 && L.RetryExpired) {
        RepeatHeadMessage();
    } else if (!SendNextHeadMessage() && Frame[0] != 0) {
        if (Frame[1] == HeadAckFrame) {
            L.SendCredit = 1;
            L.RetryCount = 0;
        } else if (Frame[1] == HeadDataFrame) {
            SendLinkAcknowledge();
            const int length = Frame[0];
            Frame[0] = 0;
            LinkUp().DeliverHeadFrame(&Frame[1], length);
        }
    }
    Frame[0] = 0;
}
