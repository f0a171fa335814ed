/*
 * Binds each format's receiver, status text, step handler and acknowledge into one constant table,
 * so that a single pointer switches them together.
 */
#include "comms/FrameFormat.h"

#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "comms/LinkJig.h"

const TFrameFormat LongFrames = {FrameFormat::Long, ReceiveLongFrameByte, LongLinkStatusText, HandleLongLink,
                                 SendLongLinkAcknowledge};
const TFrameFormat HeadFrames = {FrameFormat::Head, ReceiveShortFrameByte, HeadLinkStatusText,
                                 HandleHeadLinkStep, SendHeadLinkAcknowledge};

void SelectFrameFormat(TLinkJig& jig, FrameFormat format) {
    // Any value but Head selects the long frames.
    jig.ComLvl00.Format = format == FrameFormat::Head ? &HeadFrames : &LongFrames;
}
