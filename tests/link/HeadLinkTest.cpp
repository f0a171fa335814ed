/*
 * Drives the link in the Aspen model's mode, where messages travel in short frames, against a fake
 * port and a fake clock. Feeding bytes to the port runs the link step, and what it writes is
 * compared raw or as text, with H for a short frame and L for a long one. Reading the output also
 * empties it, so the order of reads and clock advances matters. The tests pin down the
 * acknowledgement, the 300 ms repeat and the reset that ends the repeats.
 */
#include "LinkTestSupport.h"
#include "messages/Txfunc_unit.h"
#include "sim/LineFraming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Frames = std::vector<std::string>;

class HeadLink : public ::testing::Test {
  protected:
    HeadLink() {
        link.Start(ModelAspen);
        // Discards the link request that the start sends, so that a test sees its own output
        // alone.
        link.Sent();
    }
    LinkFixture link;
    decltype(link.jig)& jig = link.jig;
    FakeClock& clock = link.stack.clock;
    FakeSerialPort& port = *link.stack.port;
};

TEST(HeadLinkReset, FullResetInAspenModeStillSendsALongFrameLinkRequest) {
    LinkFixture link;
    link.Start(ModelAspen);
    EXPECT_EQ(HexString(link.stack.port->TakeWritten()), "16 10 02 01 0E 01 01 10 03 8A 09");
    EXPECT_EQ(link.calls.beeps, 1);
}

TEST_F(HeadLink, DataFrameIsAcknowledgedAndItsTwoBytesReachTheDecoder) {
    port.Feed(unitsim::EncodeHeadFrame({0x05, 0x01, 0x82}));
    EXPECT_EQ(HexString(port.TakeWritten()), "16 10 02 06");
    ASSERT_EQ(link.calls.decoderCalls.size(), 1u);
    EXPECT_EQ(link.calls.decoderCalls[0].name, "AspenKey");
    EXPECT_EQ(link.calls.decoderCalls[0].offset, 2);
    EXPECT_EQ(HexString(link.calls.decoderCalls[0].bytes), "01 82");
    EXPECT_EQ(link.stack.timers[2]->Interval(), 15000u);
    EXPECT_EQ(link.calls.linkText, "Link Established ");
}

TEST_F(HeadLink, DecoderAnswerGoesOutInTheSameStep) {
    link.calls.onDecoder = [this](const DecoderCall&) { TxHeadCommand(jig, 255, 12); };
    port.Feed(unitsim::EncodeHeadFrame({0x05, 0x01, 0x82}));
    EXPECT_EQ(HexString(port.TakeWritten()), "16 10 02 06 16 10 02 05 FF 0C 38");
}

TEST_F(HeadLink, MessageRepeatsEvery300msUntilAcknowledged) {
    TxHeadCommand(jig, 255, 12);
    EXPECT_EQ(link.Sent(), Frames{"H 05 FF 0C"});
    clock.Advance(300);
    EXPECT_EQ(link.Sent(), Frames{"H 05 FF 0C"});
    clock.Advance(300);
    EXPECT_EQ(link.Sent(), Frames{"H 05 FF 0C"});
    port.Feed(unitsim::EncodeHeadFrame({0x06}));
    EXPECT_EQ(jig.ComLvl1.RetryCount, 0);
    // 3300 ms is eleven periods, long enough for the reset if the message still counted as
    // unacknowledged. The one beep is the start's.
    clock.Advance(3300);
    EXPECT_TRUE(link.Sent().empty());
    EXPECT_EQ(link.calls.beeps, 1);
}

TEST_F(HeadLink, UnacknowledgedMessageGoesOutElevenTimesThenTheLinkResets) {
    TxHeadCommand(jig, 1, 2);
    int sent = static_cast<int>(link.Sent().size());
    for (int i = 0; i < 10; ++i) {
        clock.Advance(300);
        for (const auto& f : link.Sent())
            sent += f == "H 05 01 02";
        if (i == 1) {
            LinkStep(jig);
            EXPECT_EQ(link.calls.linkText, "Retrying ");
        }
    }
    // The first sending and ten repeats make eleven; the period after them, ending at 3300 ms,
    // brings the reset with its long frame request and a second beep.
    EXPECT_EQ(sent, 11);
    clock.Advance(300);
    EXPECT_EQ(link.Sent(), Frames{"L 01 0E 01 01"});
    EXPECT_EQ(link.calls.beeps, 2);
}

TEST_F(HeadLink, RetransmissionRepeatsTheLastMessageSent) {
    TxHeadCommand(jig, 1, 1);
    TxHeadCommand(jig, 2, 2); // sent at once, without waiting for the first to be acknowledged
    EXPECT_EQ(link.Sent(), (Frames{"H 05 01 01", "H 05 02 02"}));
    clock.Advance(300);
    EXPECT_EQ(link.Sent(), Frames{"H 05 02 02"});
}

TEST_F(HeadLink, FrameArrivingInAStepThatSendsIsDroppedUnanswered) {
    // Queued ahead of the frame, so that the step which finds the frame also has a message to
    // send.
    link.Queue("05 03 03");
    port.Feed(unitsim::EncodeHeadFrame({0x05, 0x01, 0x82}));
    EXPECT_EQ(link.Sent(), Frames{"H 05 03 03"});
    EXPECT_TRUE(link.calls.decoderCalls.empty());
}

TEST_F(HeadLink, LongRawMessagesAreRepeatedWholeOrDroppedWhenTheyCannotGoOut) {
    std::vector<uint8_t> raw(41);
    raw[0] = 40;
    for (int i = 1; i <= 40; ++i)
        raw[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    ASSERT_TRUE(MsgQueuePut(jig, raw.data()));
    std::vector<uint8_t> huge(256, 0x07);
    huge[0] = 255;
    ASSERT_TRUE(MsgQueuePut(jig, huge.data()));
    LinkStep(jig);
    const std::vector<uint8_t> first = port.TakeWritten();
    // Three start bytes, the 40 bytes and one closing byte. The 40 include 10 and 16 hex, which
    // also occur in the start bytes, so a size of 44 shows that they go out unescaped.
    EXPECT_EQ(first.size(), 3u + 40u + 1u);
    LinkStep(jig);
    EXPECT_TRUE(port.TakeWritten().empty());
    EXPECT_EQ(jig.ComLvl1.Stats.HeadMessagesDroppedTooLong, 1u);
    // The dropped message must not replace the copy kept for repeats: the 40 byte one comes again.
    clock.Advance(300);
    EXPECT_EQ(port.TakeWritten(), first);
}

} // namespace
