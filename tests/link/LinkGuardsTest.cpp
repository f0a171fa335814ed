// Scenarios that each hold one rule of the link that a one-line change could break unseen
// (tools/mutants.sh applies those changes one at a time and shows which survive).
#include "LinkTestSupport.h"
#include "messages/Com_rwe.h"
#include "messages/Txfunc_unit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Frames = std::vector<std::string>;

// Up by the unit's link request answered with our acknowledge: nothing from the unit after it.
void EstablishByRequest(LinkFixture& link) {
    auto& jig = link.jig;
    link.Start();
    link.FeedMessage("01 0E 01 01");
    // Both requests are needed: the first is answered with a request of our own, and the second
    // brings the link up.
    link.FeedMessage("01 0E 01 01");
    ASSERT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
    link.Sent();
}

// One scenario with the rule it holds. It receives a fixture that is not started yet, so it
// chooses the model and the way the link comes up, with or without credit.
struct Guard {
    const char* rule;
    std::function<void(LinkFixture&)> run;
};

const Guard Guards[] = {
    {"a full reset discards the queue",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         link.Start();
         TxLeds(jig, 1); // waits: the link is not up
         FullLinkReset(jig);
         link.FeedMessage("01 0E 01 01");
         // Brings the link up with credit, so a message that had survived the reset would go out
         // now as a 04 frame. The rfind from position 0 below tests for that prefix.
         link.FeedMessage("02 01 01 00");
         for (const std::string& f : link.Sent())
             EXPECT_NE(f.rfind("L 04 ", 0), 0u) << f;
         EXPECT_TRUE(MsgQueueEmpty(jig));
     }},
    {"a full reset stops the supervision timer",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         link.Establish();
         ASSERT_TRUE(link.stack.timers[2]->Running());
         FullLinkReset(jig);
         EXPECT_FALSE(link.stack.timers[2]->Running());
         EXPECT_FALSE(link.stack.timers[1]->Running());
         // Timer 0 must go on running, because it repeats the link request until the unit answers.
         EXPECT_TRUE(link.stack.timers[0]->Running());
     }},
    {"the second parameter is lowered and carried in the next request",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         link.Start();
         link.Sent();
         // The third byte is 0 where our first request had 1. The lower value wins, and our next
         // request has to carry it.
         link.FeedMessage("01 0E 00 01");
         EXPECT_EQ(link.Sent(), Frames{"L 01 0E 00 01"});
         EXPECT_EQ(jig.ComLvl1.LinkParam2, 0);
     }},
    {"a link request while established starts the set-up again",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         link.Establish();
         // The request is not acknowledged on the old link: our own request answers it, and the
         // link waits for the set-up to finish.
         link.FeedMessage("01 0E 01 01");
         EXPECT_EQ(link.Sent(), Frames{"L 01 0E 01 01"});
         EXPECT_EQ(jig.ComLvl1.LinkState, LinkLostWait);
         EXPECT_EQ(jig.ComLvl1.RetryCount, 0);
     }},
    {"a new set-up numbers both ways from 1 again",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         link.Establish();
         TxLeds(jig, 1);
         link.FeedMessage("02 02 01 00");
         link.FeedMessage("04 01 01 00 00 3B 00 00 00 01 10");
         // One transfer has gone each way, so both numbers stand at 2 and the return to 1 below
         // can be seen.
         ASSERT_EQ(jig.ComLvl1.NextSendSeq, 2);
         ASSERT_EQ(jig.ComLvl1.NextRecvSeq, 2);
         link.FeedMessage("01 0E 01 01");
         link.FeedMessage("01 0E 01 01");
         EXPECT_EQ(jig.ComLvl1.NextSendSeq, 1);
         EXPECT_EQ(jig.ComLvl1.NextRecvSeq, 1);
         EXPECT_EQ(jig.ComLvl1.LastAckSeq, 1);
         link.Sent();
         // Number 1 again, with another last byte. Had the receiving number stayed at 2, this
         // transfer would not be the expected one; the second decoder call shows that it was taken
         // as new.
         link.FeedMessage("04 01 01 00 00 3B 00 00 00 01 11");
         EXPECT_EQ(link.Sent(), Frames{"L 02 02 01 00"});
         EXPECT_EQ(link.calls.decoderCalls.size(), 2u);
     }},
    {"a transfer one ahead is acknowledged only",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         EstablishByRequest(link);
         link.FeedMessage("04 02 01 00 00 3B 00 00 00 01 10");
         // The answer still asks for transfer 1, so the unit can send the missing one. Number 2 is
         // one ahead and leaves the link up, while a number far ahead, such as 9, starts the
         // set-up again.
         EXPECT_EQ(link.Sent(), Frames{"L 02 01 01 00"});
         EXPECT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
         EXPECT_TRUE(link.calls.decoderCalls.empty());
     }},
    {"a received transfer restores the supervision count",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         EstablishByRequest(link);
         // Four periods of 15000 ms take the count from 5 to 1. The transfer puts it back to 5, so
         // the fifth period does not use up the last count and the link stays up.
         link.stack.clock.Advance(4 * 15000);
         ASSERT_EQ(jig.ComLvl1.ActivityCount, 1);
         link.FeedMessage("04 01 01 00 00 3B 00 00 00 01 10");
         EXPECT_EQ(jig.ComLvl1.ActivityCount, 5);
         link.stack.clock.Advance(15000);
         EXPECT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
     }},
    {"the head link ignores the supervision timer",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         link.Start(ModelAspen);
         link.stack.port->Feed(unitsim::EncodeHeadFrame({0x05, 0x00, 0x85}));
         ASSERT_TRUE(link.stack.timers[2]->Running());
         link.Sent();
         // Six periods are more than the count of 5 would last if this link used it. The one full
         // reset and the one beep are the start's.
         link.stack.clock.Advance(6 * 15000);
         EXPECT_EQ(jig.ComLvl1.Stats.FullLinkResets, 1u);
         EXPECT_EQ(link.calls.beeps, 1);
     }},
    {"the monitor traces a received frame before its answer",
     [](LinkFixture& link) {
         EstablishByRequest(link);
         link.calls.traceLines.clear();
         link.FeedMessage("04 01 01 00 00 3B 00 00 00 01 10");
         // Two lines, the transfer and our acknowledgement, in the order in which a reader of the
         // trace must see cause and answer.
         ASSERT_EQ(link.calls.traceLines.size(), 2u);
         EXPECT_NE(link.calls.traceLines[0].find("04 01 01 00"), std::string::npos)
             << link.calls.traceLines[0];
         EXPECT_NE(link.calls.traceLines[1].find("02 02 01 00"), std::string::npos)
             << link.calls.traceLines[1];
     }},
    {"a memory read waiting for credit counts as waiting, with nothing queued",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         link.EstablishWithoutCredit();
         RweStartRead(jig, 384, 1024);
         // The read keeps its request back until there is credit, so an empty queue does not mean
         // that nothing waits. The wait has to be counted all the same, and after 15500 ms it ends
         // in a stall and a reset.
         ASSERT_TRUE(MsgQueueEmpty(jig));
         link.stack.clock.Advance(15500);
         EXPECT_EQ(jig.ComLvl1.Stats.CreditStalls, 1u);
         EXPECT_EQ(jig.ComLvl1.LinkState, LinkLostReset);
     }},
    {"a wait for credit that ends without a transfer counts afresh",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         link.EstablishWithoutCredit();
         RweStartRead(jig, 384, 1024); // waits for credit, nothing queued
         link.stack.clock.Advance(10000);
         RweAbort(jig); // nothing waits any more
         // Time passes with nothing waiting, so the first 10000 ms must be forgotten. Added to the
         // second 10000 ms they would exceed the limit, which the scenarios here place between
         // 14000 and 15500 ms.
         link.stack.clock.Advance(1000);
         RweStartRead(jig, 384, 1024);
         link.stack.clock.Advance(10000);
         EXPECT_EQ(jig.ComLvl1.Stats.CreditStalls, 0u);
         EXPECT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
     }},
    {"a transfer sent ends a wait for credit, between ticks too",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         link.EstablishWithoutCredit();
         TxLeds(jig, 1);
         link.stack.clock.Advance(10000);
         link.FeedMessage("02 01 01 00"); // credit: TxLeds goes out
         // The clock stands still between the credit, the sending and this acknowledgement, so no
         // timer tick sees the link without a wait. The sending itself must end the first wait, or
         // the two of 10000 ms would add up to a stall.
         link.FeedMessage("02 02 00 00"); // acknowledged, no more credit
         TxLeds(jig, 2);
         link.stack.clock.Advance(10000);
         EXPECT_EQ(jig.ComLvl1.Stats.CreditStalls, 0u);
         EXPECT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
     }},
    {"a transfer in flight with more queued is not waiting for credit",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         link.Establish(1);
         TxLeds(jig, 1);
         TxLeds(jig, 2);
         link.stack.clock.Advance(3000);  // the first in flight, repeated
         link.FeedMessage("02 02 00 00"); // acknowledged at last, without credit: now it waits
         // Counted from the first TxLeds this would be 17000 ms and a stall. Counted from the
         // acknowledgement that brought no credit it is 14000 ms, and the 1500 ms further down
         // take it to 15500 ms and over the limit.
         link.stack.clock.Advance(14000);
         EXPECT_EQ(jig.ComLvl1.Stats.CreditStalls, 0u);
         EXPECT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
         link.stack.clock.Advance(1500);
         EXPECT_EQ(jig.ComLvl1.Stats.CreditStalls, 1u);
     }},
    {"a new link counts its waits for credit afresh",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         link.EstablishWithoutCredit();
         TxLeds(jig, 1);
         link.stack.clock.Advance(14000);
         link.FeedMessage("01 0E 01 01"); // the unit sets up again
         link.FeedMessage("02 01 00 00"); // up, still without credit
         ASSERT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
         // The old link's 14000 ms and these 2000 ms would make a stall together, so the new link
         // must start its count from zero.
         link.stack.clock.Advance(2000);
         EXPECT_EQ(jig.ComLvl1.Stats.CreditStalls, 0u);
         EXPECT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
     }},
    {"a request sent in answer to a frame restarts timer 0",
     [](LinkFixture& link) {
         link.Start();
         link.Sent();
         link.stack.clock.Advance(300);
         // 0A is lower than the 0E we asked for, so our answering request carries 0A. It goes out
         // at 300 ms and must start a new 500 ms period.
         link.FeedMessage("01 0A 01 01");
         EXPECT_EQ(link.Sent(), Frames{"L 01 0A 01 01"});
         // Reaches 750 ms, past the 500 ms at which a timer that was not restarted would have
         // sent. The repeat is due at 800 ms.
         link.stack.clock.Advance(450);
         EXPECT_TRUE(link.Sent().empty());
         link.stack.clock.Advance(50);
         EXPECT_EQ(link.Sent(), Frames{"L 01 0A 01 01"});
     }},
    {"the first frame after a full reset is answered at once",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         link.Start();
         link.FeedMessage("04 07 01 00 00 C1"); // answered: the rest of this tick is quiet
         // The clock does not move after the answered frame, so the reset itself must lift the
         // quiet. Otherwise the unit's request below would get no answer in this tick.
         FullLinkReset(jig);
         link.Sent();
         link.FeedMessage("01 0A 01 01");
         EXPECT_EQ(link.Sent(), Frames{"L 01 0A 01 01"});
     }},
    {"the first frame after the set-up starts again is answered at once",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         link.Establish(1);
         link.FeedMessage("04 09 01 00 00 3B 00 00 00 01 10"); // far out of sequence: set up again
         ASSERT_EQ(jig.ComLvl1.LinkState, LinkLostWait);
         // Takes away what the restart sent, so that the next check sees the answer to the request
         // alone. As after a full reset, no tick passes before that request.
         link.Sent();
         link.FeedMessage("01 0A 01 01");
         EXPECT_EQ(link.Sent(), Frames{"L 01 0A 01 01"});
     }},
    {"a resend for a repeated acknowledgement restarts the retry timer",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         link.Establish(1);
         TxLeds(jig, 1);
         const Frames transfer = link.Sent();
         link.stack.clock.Advance(200);
         // Asks for transfer 1 again, so it is resent at 200 ms. The next repeat is then due at
         // 500 ms and not at 300 ms, which the silent 250 ms cover.
         link.FeedMessage("02 01 01 00");
         EXPECT_EQ(link.Sent(), transfer);
         link.stack.clock.Advance(250);
         EXPECT_TRUE(link.Sent().empty());
         link.stack.clock.Advance(50);
         EXPECT_EQ(link.Sent(), transfer);
     }},
    {"repeats in the next retry period, or for the next transfer, resend again",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         link.Establish(1);
         TxLeds(jig, 1);
         TxLeds(jig, 2);
         const Frames first = link.Sent();
         link.FeedMessage("02 01 01 00");
         // A second copy in the same retry period must not cause another resend, or a burst of
         // repeated acknowledgements would multiply the traffic.
         link.FeedMessage("02 01 01 00");
         EXPECT_EQ(link.Sent(), first); // once for the burst
         link.stack.clock.Advance(300);
         EXPECT_EQ(link.Sent(), first); // the timer's
         link.FeedMessage("02 01 01 00");
         EXPECT_EQ(link.Sent(), first); // a new retry period
         link.FeedMessage("02 02 01 00");
         const Frames second = link.Sent();
         ASSERT_EQ(second.size(), 1u);
         // The limit of one resend belongs to a transfer as well as to a period: transfer 2 has
         // just gone out, and its first repeated acknowledgement resends it without any time
         // passing.
         link.FeedMessage("02 02 01 00");
         EXPECT_EQ(link.Sent(), second); // a new transfer
     }},
    {"an acknowledgement without credit does not advance the block sender",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         link.Establish(1);
         uint8_t source[BlockSize] = {};
         ASSERT_TRUE(BlockSendStart(jig, source, 1, 0));
         // Acknowledges with a credit of 0. A block sender that moved on here would queue its
         // header with no leave to send it, so nothing may be queued or sent until the next
         // acknowledgement brings credit.
         link.FeedMessage("02 01 00 00");
         EXPECT_TRUE(MsgQueueEmpty(jig));
         EXPECT_TRUE(link.Sent().empty());
         link.FeedMessage("02 01 01 00");
         EXPECT_EQ(link.Sent().size(), 1u); // the header
     }},
    {"frames after a full reset in the same batch are discarded",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         link.Establish(1);
         std::vector<uint8_t> batch = unitsim::EncodeLongFrame(Hex("02 09 01 00")); // out of window
         const std::vector<uint8_t> request = unitsim::EncodeLongFrame(Hex("01 0E 01 01"));
         batch.insert(batch.end(), request.begin(), request.end());
         // Both frames arrive in one feed. The first causes the second full reset, after the
         // start's; the request behind it belongs to the old link. Had it been handled, the state
         // would have left LinkLostReset and a second request would have gone out.
         link.stack.port->Feed(batch);
         EXPECT_EQ(jig.ComLvl1.Stats.FullLinkResets, 2u);
         EXPECT_EQ(jig.ComLvl1.LinkState, LinkLostReset);
         EXPECT_EQ(link.Sent(), Frames{"L 01 0E 01 01"}); // the reset's own request only
     }},
};

TEST(LinkGuards, EachRuleHolds) {
    for (const Guard& g : Guards) {
        SCOPED_TRACE(g.rule);
        // A new fixture for each rule, so that timers, sequence numbers and counters such as
        // FullLinkResets start afresh. A failed ASSERT leaves just the scenario's function, and
        // the loop goes on to the next rule.
        LinkFixture link;
        g.run(link);
    }
}

} // namespace
