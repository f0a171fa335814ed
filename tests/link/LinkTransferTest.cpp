/*
 * Checks how messages go to the unit as numbered transfers paced by credit, with a fake clock
 * standing in for real time. The tests set the link up, queue messages or feed in the unit's
 * frames as hex text, then compare the frames sent and the counters in ComLvl1. A 04 frame carries
 * a number and a message; a 02 frame names the next number expected and grants credit. Sent()
 * hands over the frames since its last call and empties the list, so a bare call discards set-up
 * frames.
 */
#include "LinkTestSupport.h"
#include "UnitLinkFixture.h"
#include "decoders/SelectedModel.h"
#include "messages/Txfunc_unit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Frames = std::vector<std::string>;

// The references jig and clock point into link, so link must stay declared before them.
class LinkTransfer : public ::testing::Test {
  protected:
    int CountSent(const Frames& frames, const std::string& frame) {
        int n = 0;
        for (const auto& f : frames)
            n += f == frame;
        return n;
    }

    LinkFixture link;
    decltype(link.jig)& jig = link.jig;
    FakeClock& clock = link.stack.clock;
};

TEST_F(LinkTransfer, QueuedMessagesGoOutNumberedAsCreditAllows) {
    link.Establish(1);
    TxLeds(jig, 1);
    TxLeds(jig, 2);
    EXPECT_EQ(link.Sent(), Frames{"L 04 01 01 00 00 A4 00 00 00 01 01"});
    EXPECT_EQ(jig.ComLvl1.SendCredit, 0);
    EXPECT_EQ(link.stack.timers[1]->Interval(), 300u);
    clock.Advance(200);
    EXPECT_TRUE(link.Sent().empty());
    // Acknowledging everything with credit sends the next one in the same step.
    link.FeedMessage("02 02 01 00");
    EXPECT_EQ(link.Sent(), Frames{"L 04 02 01 00 00 A4 00 00 00 01 02"});
    // 3 is the next number to hand out and 2 the oldest one unacknowledged; the retry counter is
    // full again at 11 for the new transfer.
    EXPECT_EQ(jig.ComLvl1.NextSendSeq, 3);
    EXPECT_EQ(jig.ComLvl1.LastAckSeq, 2);
    EXPECT_EQ(jig.ComLvl1.RetryCount, 11);
}

TEST_F(LinkTransfer, WithoutCreditNothingIsSentUntilAnAcknowledgementGrantsIt) {
    link.EstablishWithoutCredit();
    ASSERT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
    link.Sent();
    TxContrast(jig, 7);
    clock.Advance(2000);
    EXPECT_EQ(CountSent(link.Sent(), "L 04 01 01 00 00 AD 00 00 00 01 07"), 0);
    // Number 1 acknowledges nothing, since nothing was sent; the frame matters only for its credit
    // of 1.
    link.FeedMessage("02 01 01 00");
    EXPECT_EQ(link.Sent(), Frames{"L 04 01 01 00 00 AD 00 00 00 01 07"});
}

// The unit's request ends the set-up and our acknowledge answers it: a unit that acknowledges
// nothing until a transfer reaches it would otherwise never grant credit. The link opens with
// one transfer; the unit's acknowledgement of it paces the rest.
TEST_F(LinkTransfer, ASetUpEndedByTheUnitsRequestOpensWithOneTransfer) {
    link.Start();
    link.FeedMessage("01 0E 01 01");
    link.FeedMessage("01 0E 01 01");
    ASSERT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
    link.Sent();
    // The text is queued while the key report is still being handled, so it takes the opening
    // transfer and the contrast message queued afterwards has to wait.
    link.calls.onDecoder = [this](const DecoderCall&) { TxDisplayText(jig, 1, 1, 102, "Key 5"); };
    link.FeedMessage("04 01 01 00 00 C1 00 00 00 02 05 00"); // a key report
    TxContrast(jig, 7);
    EXPECT_EQ(link.Sent(), (Frames{"L 02 02 01 00", "L 04 01 01 00 00 A9 01 01 00 06 66 4B 65 79 20 35 00"}));
    clock.Advance(200);
    EXPECT_TRUE(link.Sent().empty());
    link.FeedMessage("02 02 01 00");
    EXPECT_EQ(link.Sent(), Frames{"L 04 02 01 00 00 AD 00 00 00 01 07"});
}

TEST_F(LinkTransfer, UnacknowledgedTransferGoesOutElevenTimesThenTheLinkResets) {
    link.Establish(1);
    TxLeds(jig, 1);
    const std::string transfer = "L 04 01 01 00 00 A4 00 00 00 01 01";
    int sent = CountSent(link.Sent(), transfer);
    std::string textAfterTwoRepeats;
    for (int expiry = 1; expiry <= 10; ++expiry) {
        clock.Advance(300);
        sent += CountSent(link.Sent(), transfer);
        // An expiry repeats the frame but leaves the text alone; the new text appears once
        // LinkStep has run, so it is read before and after that call.
        if (expiry == 2) {
            EXPECT_EQ(link.calls.linkText, "Link Established ");
            LinkStep(jig);
            textAfterTwoRepeats = link.calls.linkText;
        }
    }
    EXPECT_EQ(sent, 11);
    EXPECT_EQ(textAfterTwoRepeats, "Retrying ");
    EXPECT_EQ(link.calls.beeps, 1);
    clock.Advance(300); // the 11th expiry, 3.3 s after the first sending
    EXPECT_EQ(link.Sent(), Frames{"L 01 0E 01 01"});
    EXPECT_EQ(jig.ComLvl1.LinkState, LinkLostReset);
    EXPECT_EQ(link.calls.beeps, 2);
    EXPECT_FALSE(link.stack.timers[1]->Running());
}

// One transfer in flight whatever the credit: a retransmission repeats only the last one sent.
TEST_F(LinkTransfer, OneTransferInFlightAndARepeatedAcknowledgementOpensNoRoom) {
    link.Establish(3);
    TxLeds(jig, 1);
    TxLeds(jig, 2);
    EXPECT_EQ(link.Sent(), Frames{"L 04 01 01 00 00 A4 00 00 00 01 01"});
    link.FeedMessage("02 01 03 00"); // nothing new: the outstanding transfer goes again
    EXPECT_EQ(link.Sent(), Frames{"L 04 01 01 00 00 A4 00 00 00 01 01"});
    // A repeat asked for by the unit is charged to the retry counter as well: 11 becomes 10.
    EXPECT_EQ(jig.ComLvl1.RetryCount, 10);
    clock.Advance(100);
    LinkStep(jig);
    EXPECT_TRUE(link.Sent().empty());
    link.FeedMessage("02 02 03 00");
    EXPECT_EQ(link.Sent(), Frames{"L 04 02 01 00 00 A4 00 00 00 01 02"});
    link.FeedMessage("02 03 01 00");
    link.FeedMessage("02 03 01 00"); // everything acknowledged: the same again changes nothing
    EXPECT_TRUE(link.Sent().empty());
    EXPECT_EQ(jig.ComLvl1.SendCredit, 1);
    EXPECT_EQ(link.calls.beeps, 1);
}

TEST_F(LinkTransfer, RepeatedTransferIsAcknowledgedAgainButDeliveredOnce) {
    SetSelectedModel(jig, ModelLarch);
    link.Establish(1);
    const std::string report = "04 01 01 00 00 C1 00 00 00 02 05 00";
    link.FeedMessage(report);
    EXPECT_EQ(link.Sent(), Frames{"L 02 02 01 00"});
    // Number 1 while 2 is expected is the previous transfer again, as happens when an
    // acknowledgement is lost; it is answered so that the unit can go on.
    link.FeedMessage(report);
    EXPECT_EQ(link.Sent(), Frames{"L 02 02 01 00"});
    EXPECT_EQ(link.calls.decoderCalls.size(), 1u);
    EXPECT_EQ(jig.ComLvl1.NextRecvSeq, 2);
}

TEST_F(LinkTransfer, TransferFarOutOfSequenceRestartsSetUpAndKeepsTheQueue) {
    link.Start();
    // The unit asks for 0A where the station starts with 0E; without that difference the restart
    // frame could not show whether the start value came back.
    link.FeedMessage("01 0A 01 01");
    link.FeedMessage("02 01 00 00"); // established, no credit
    TxLeds(jig, 1);
    link.Sent();
    // Number 5 is neither the expected 1 nor the one before it, so it cannot pass as a repeat: the
    // report is neither acknowledged nor delivered.
    link.FeedMessage("04 05 01 00 00 C1 00 00 00 02 05 00");
    EXPECT_EQ(link.Sent(), Frames{"L 01 0E 01 01"}); // parameters back to their start values
    EXPECT_EQ(jig.ComLvl1.LinkState, LinkLostWait);
    EXPECT_TRUE(link.calls.decoderCalls.empty());
    EXPECT_FALSE(MsgQueueEmpty(jig));
    EXPECT_EQ(link.calls.beeps, 1);
}

TEST_F(LinkTransfer, KeepAliveEvery15sAndResetAfter75sOfSilence) {
    link.Establish(1);
    // Four silent periods of 15 s bring a keep-alive each; the fifth, at 75 s, brings the reset
    // instead. The keep-alives name 1 as the next number because no transfer has come in.
    for (int i = 1; i <= 4; ++i) {
        clock.Advance(15000);
        EXPECT_EQ(link.Sent(), Frames{"L 02 01 01 00"}) << i;
    }
    EXPECT_EQ(link.calls.beeps, 1);
    clock.Advance(15000);
    EXPECT_EQ(link.Sent(), Frames{"L 01 0E 01 01"});
    EXPECT_EQ(jig.ComLvl1.LinkState, LinkLostReset);
    EXPECT_EQ(link.calls.beeps, 2);
}

TEST_F(LinkTransfer, TrafficFromTheUnitKeepsTheLinkAlive) {
    link.Establish(1);
    // Eight rounds of 14 s make 112 s, well past the 75 s limit. The unit's frames keep
    // ActivityCount refilled to 5, which stands for five periods of 15 s.
    for (int i = 0; i < 8; ++i) {
        clock.Advance(14000);
        link.FeedMessage("02 01 01 00");
    }
    EXPECT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
    EXPECT_EQ(jig.ComLvl1.ActivityCount, 5);
    EXPECT_EQ(link.calls.beeps, 1);
}

// Acknowledgements against a window that crosses the wrap: FF outstanding, 00 next.
TEST(LinkWindow, AcknowledgementsAcrossTheWrap) {
    struct Case {
        uint8_t r;
        bool reset;
        uint8_t lastAck;
    };
    // FF acknowledges nothing new and 00 acknowledges the outstanding transfer, so both are in the
    // window. 01, FE and 80 lie outside it: the link resets and LastAckSeq goes back to 1. A plain
    // comparison would fail here, because the upper end 00 is smaller than the lower end FF.
    const Case cases[] = {
        {0xFF, false, 0xFF}, {0x00, false, 0x00}, {0x01, true, 1}, {0xFE, true, 1}, {0x80, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.r));
        LinkFixture link;
        auto& jig = link.jig;
        link.Establish(2);
        // Setting both counters by hand reaches the wrap without 254 transfers before it; equal
        // values mean that nothing is outstanding.
        jig.ComLvl1.NextSendSeq = 0xFF;
        jig.ComLvl1.LastAckSeq = 0xFF;
        TxLeds(jig, 1);
        EXPECT_EQ(link.Sent(), (Frames{"L 04 FF 01 00 00 A4 00 00 00 01 01"}));
        ASSERT_EQ(jig.ComLvl1.NextSendSeq, 0x00);
        link.FeedMessage("02 " + HexString({c.r}) + " 01 00");
        EXPECT_EQ(link.calls.beeps, c.reset ? 2 : 1);
        EXPECT_EQ(jig.ComLvl1.LinkState, c.reset ? LinkLostReset : LinkEstablished);
        EXPECT_EQ(jig.ComLvl1.LastAckSeq, c.lastAck);
    }
}

TEST_F(LinkTransfer, ReceiveNumbersWrapFrom255To0) {
    SetSelectedModel(jig, ModelLarch);
    link.Establish(1);
    jig.ComLvl1.NextRecvSeq = 0xFF;
    link.FeedMessage("04 FF 01 00 00 C1 00 00 00 02 01 00");
    EXPECT_EQ(link.Sent(), Frames{"L 02 00 01 00"});
    link.FeedMessage("04 00 01 00 00 C1 00 00 00 02 02 00");
    EXPECT_EQ(link.Sent(), Frames{"L 02 01 01 00"});
    link.FeedMessage("04 00 01 00 00 C1 00 00 00 02 02 00"); // the one before, across the wrap
    EXPECT_EQ(link.Sent(), Frames{"L 02 01 01 00"});
    EXPECT_EQ(link.calls.decoderCalls.size(), 2u);
    EXPECT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
}

// The key press of a Larch: the report reaches its decoder, and the text the decoder queues goes
// out in the same step as the next numbered transfer.
TEST_F(LinkTransfer, KeyReportReachesTheDecoderWhichAnswersInTheSameStep) {
    SetSelectedModel(jig, ModelLarch);
    link.Establish(1);
    // Starts at -1, which no frame length can be, so the 0 checked below also proves that the
    // decoder ran.
    int frameLengthInsideDecoder = -1;
    link.calls.onDecoder = [&](const DecoderCall&) {
        frameLengthInsideDecoder = jig.ComLvl00.CurrentFrame[0];
        TxDisplayText(jig, 1, 1, 102, "Key 5");
    };
    link.FeedMessage("04 01 01 00 00 C1 00 00 00 02 05 00");
    ASSERT_EQ(link.calls.decoderCalls.size(), 1u);
    EXPECT_EQ(link.calls.decoderCalls[0].name, "Key");
    EXPECT_EQ(link.calls.decoderCalls[0].offset, 11);
    EXPECT_EQ(HexString(link.calls.decoderCalls[0].bytes), "05 00");
    EXPECT_EQ(frameLengthInsideDecoder, 0); // handled before the call upward
    EXPECT_EQ(link.Sent(), (Frames{"L 02 02 01 00", "L 04 01 01 00 00 A9 01 01 00 06 66 4B 65 79 20 35 00"}));
    link.FeedMessage("02 02 01 00");
    clock.Advance(3300);
    EXPECT_TRUE(link.Sent().empty());
    EXPECT_EQ(jig.ComLvl1.RetryCount, 0);
}

TEST_F(LinkTransfer, KeyReportWithoutCreditLeavesTheAnswerQueued) {
    SetSelectedModel(jig, ModelLarch);
    link.EstablishWithoutCredit();
    link.Sent();
    link.calls.onDecoder = [this](const DecoderCall&) { TxDisplayText(jig, 1, 1, 102, "Key 5"); };
    link.FeedMessage("04 01 01 00 00 C1 00 00 00 02 05 00");
    EXPECT_EQ(link.Sent(), Frames{"L 02 02 01 00"});
    link.FeedMessage("02 01 01 00");
    EXPECT_EQ(link.Sent(), Frames{"L 04 01 01 00 00 A9 01 01 00 06 66 4B 65 79 20 35 00"});
}

TEST_F(LinkTransfer, MessageWhoseFrameCannotGoOutIsDroppedNotRetried) {
    link.Establish(2);
    std::vector<uint8_t> dles(129, 0x10); // every byte doubled: far past the transmit buffer
    dles[0] = 128;
    std::vector<uint8_t> tooLong(253, 0x22); // more than a transfer carries
    tooLong[0] = 252;
    ASSERT_TRUE(MsgQueuePut(jig, dles.data()));
    ASSERT_TRUE(MsgQueuePut(jig, tooLong.data()));
    // This message stands behind the two that cannot go out, and a single step has to get past
    // both to reach it.
    link.Queue("00 A4 00 00 00 01 01");
    LinkStep(jig);
    EXPECT_EQ(link.Sent(), Frames{"L 04 01 01 00 00 A4 00 00 00 01 01"});
    EXPECT_EQ(jig.ComLvl1.Stats.TransfersDroppedTooLong, 2u);
    // Dropped messages use up no number: the good one went out as 1 and the next will be 2. A gap
    // would put the unit out of sequence.
    EXPECT_EQ(jig.ComLvl1.NextSendSeq, 2);
    link.FeedMessage("02 02 02 00");
    clock.Advance(3300);
    EXPECT_TRUE(link.Sent().empty());
    EXPECT_EQ(link.calls.beeps, 1);
}

TEST(LinkTransferWithUnit, SimulatedUnitReceivesEveryCommandInOrder) {
    unitsim::Options options;
    options.identity = false;
    UnitLinkFixture link(options);
    auto& jig = link.jig;
    link.Start();
    link.unit.Pump();
    // Pumping after each message lets the unit take it and answer before the next one is queued.
    for (uint8_t level = 0; level < 20; ++level) {
        TxContrast(jig, level);
        link.unit.Pump();
    }
    const std::vector<std::string> received = link.unit.Received();
    ASSERT_EQ(received.size(), 20u);
    EXPECT_EQ(received[19], "00 AD 00 00 00 01 13");
    EXPECT_TRUE(MsgQueueEmpty(jig));
}

} // namespace
