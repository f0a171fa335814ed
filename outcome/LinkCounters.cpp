#include "outcome/LinkCounters.h"

#include "messages/StackJig.h"

// Every counter a run records, by the name the records keep. A counter the link or the message
// layer gains is added here and nowhere else: the run, its files and both databases take them
// all by name.
std::vector<TRunCounter> LinkCountersNow(const TStackJig& jig) {
    const TComLvl00Stats& frames = jig.ComLvl00.Stats;
    const TComLvl1Stats& link = jig.ComLvl1.Stats;
    const TComLvl2Stats& messages = jig.ComLvl2.Stats;
    return {
        {QStringLiteral("frames_received"), frames.FramesReceived},
        {QStringLiteral("full_link_resets"), link.FullLinkResets},
        {QStringLiteral("set_up_restarts"), link.SetUpRestarts},
        {QStringLiteral("credit_stalls"), link.CreditStalls},
        {QStringLiteral("transfers_lost"), link.TransfersLost},
        {QStringLiteral("messages_refused_queue_full"), messages.QueueFullRefused},
        {QStringLiteral("memory_exchange_stopped_queue_full"), jig.ComRwe.StoppedByFullQueue},
        {QStringLiteral("dropped_bad_frame_check"), frames.BadFrameCheck},
        {QStringLiteral("dropped_bad_byte_after_dle"), frames.BadByteAfterDle},
        {QStringLiteral("dropped_overlong_frame"), frames.OverlongFrame},
        {QStringLiteral("dropped_ring_full"), frames.RingFull},
        {QStringLiteral("dropped_bad_head_kind"), frames.BadHeadKind},
        {QStringLiteral("dropped_bad_head_checksum"), frames.BadHeadChecksum},
        {QStringLiteral("dropped_refused_too_long"), frames.FramesRefusedTooLong},
        {QStringLiteral("dropped_transfer_too_long"), link.TransfersDroppedTooLong},
        {QStringLiteral("dropped_head_message_too_long"), link.HeadMessagesDroppedTooLong},
        {QStringLiteral("dropped_message_without_type"), messages.MessagesWithoutType},
    };
}
