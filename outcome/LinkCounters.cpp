#include "outcome/LinkCounters.h"

#include "comms/LinkJig.h"

// Every counter a run records, by the name the records keep. A counter the link gains is
// added here and nowhere else.
std::vector<TRunCounter> LinkCountersNow(const TLinkJig& jig) {
    const TComLvl00Stats& frames = jig.ComLvl00.Stats;
    const TComLvl1Stats& link = jig.ComLvl1.Stats;
    return {
        {QStringLiteral("full_link_resets"), link.FullLinkResets},
        {QStringLiteral("transfers_lost"), link.TransfersLost},
        {QStringLiteral("dropped_bad_frame_check"), frames.BadFrameCheck},
        {QStringLiteral("dropped_bad_byte_after_dle"), frames.BadByteAfterDle},
        {QStringLiteral("dropped_overlong_frame"), frames.OverlongFrame},
        {QStringLiteral("dropped_ring_full"), frames.RingFull},
        {QStringLiteral("dropped_bad_head_kind"), frames.BadHeadKind},
        {QStringLiteral("dropped_bad_head_checksum"), frames.BadHeadChecksum},
        {QStringLiteral("dropped_refused_too_long"), frames.FramesRefusedTooLong},
        {QStringLiteral("dropped_transfer_too_long"), link.TransfersDroppedTooLong},
        {QStringLiteral("dropped_head_message_too_long"), link.HeadMessagesDroppedTooLong},
    };
}
