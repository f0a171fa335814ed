// The head link of the Aspen: each message sent is repeated until the head acknowledgement.
#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "comms/Com_util.h"
#include "comms/LinkJig.h"
#include "comms/LinkTable.h"

#include <cstring>

namespace {

void RepeatHeadMessage(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    L.RetryExpired = 0;
    --L.RetryCount;
    if (L.RetryCount == 0) {
        FullLinkReset(jig);
        return;
    }
    SendShortFrame(jig, L.HeadTransmitCopy);
    RestartLinkTimer(jig, 1, RetryIntervalMs);
}

// Sends the next queued message; false when the queue held none that could go out.
bool SendNextHeadMessage(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    uint8_t message[LinkMessageSize];
    while (jig.LinkUp().TakeNextMessage(message)) {
        // A message whose head frame would not fit is dropped rather than left to be repeated.
        if (!SendShortFrame(jig, message)) {
            ++L.Stats.HeadMessagesDroppedTooLong;
            continue;
        }
        std::memcpy(L.HeadTransmitCopy, message, static_cast<size_t>(message[0]) + 1);
        ++L.NextSendSeq;
        --L.SendCredit;
        RestartLinkTimer(jig, 1, RetryIntervalMs);
        L.RetryCount = RetriesPerTransfer;
        return true;
    }
    return false;
}
} // namespace

void HandleHeadLink(TLinkJig& jig) {
    TComLvl1State& L = jig.ComLvl1;
    uint8_t* const Frame = jig.ComLvl00.CurrentFrame;
    // A frame received in a step that repeats or sends a message is not looked at: it is dropped
    // below unanswered, its acknowledgement or data lost, as the head link has always done. The
    // head repeats what it does not see acknowledged.
    if (L.RetryCount != 0 && L.RetryExpired) {
        RepeatHeadMessage(jig);
    } else if (!SendNextHeadMessage(jig) && Frame[0] != 0) {
        if (Frame[1] == HeadAckFrame) {
            L.SendCredit = 1;
            L.RetryCount = 0;
        } else if (Frame[1] == HeadDataFrame) {
            SendLinkAcknowledge(jig);
            const int length = Frame[0];
            Frame[0] = 0;
            jig.LinkUp().DeliverHeadFrame(&Frame[1], length);
        }
    }
    Frame[0] = 0;
}
