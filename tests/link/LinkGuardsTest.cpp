// Scenarios that each hold one rule of the link that a one-line change could break unseen
// (tools/mutants.sh applies those changes one at a time and shows which survive).
#include "LinkTestSupport.h"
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
    link.FeedMessage("01 0E 01 01");
    ASSERT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
    link.Sent();
}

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
         EXPECT_TRUE(link.stack.timers[0]->Running());
     }},
    {"the second parameter is lowered and carried in the next request",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         link.Start();
         link.Sent();
         link.FeedMessage("01 0E 00 01");
         EXPECT_EQ(link.Sent(), Frames{"L 01 0E 00 01"});
         EXPECT_EQ(jig.ComLvl1.LinkParam2, 0);
     }},
    {"a link request while established starts the set-up again",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         link.Establish();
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
         ASSERT_EQ(jig.ComLvl1.NextSendSeq, 2);
         ASSERT_EQ(jig.ComLvl1.NextRecvSeq, 2);
         link.FeedMessage("01 0E 01 01");
         link.FeedMessage("01 0E 01 01");
         EXPECT_EQ(jig.ComLvl1.NextSendSeq, 1);
         EXPECT_EQ(jig.ComLvl1.NextRecvSeq, 1);
         EXPECT_EQ(jig.ComLvl1.LastAckSeq, 1);
         link.Sent();
         link.FeedMessage("04 01 01 00 00 3B 00 00 00 01 11");
         EXPECT_EQ(link.Sent(), Frames{"L 02 02 01 00"});
         EXPECT_EQ(link.calls.decoderCalls.size(), 2u);
     }},
    {"a transfer one ahead is acknowledged only",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         EstablishByRequest(link);
         link.FeedMessage("04 02 01 00 00 3B 00 00 00 01 10");
         EXPECT_EQ(link.Sent(), Frames{"L 02 01 01 00"});
         EXPECT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
         EXPECT_TRUE(link.calls.decoderCalls.empty());
     }},
    {"a received transfer restores the supervision count",
     [](LinkFixture& link) {
         auto& jig = link.jig;
         EstablishByRequest(link);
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
         link.stack.clock.Advance(6 * 15000);
         EXPECT_EQ(jig.ComLvl1.Stats.FullLinkResets, 1u);
         EXPECT_EQ(link.calls.beeps, 1);
     }},
    {"the monitor traces a received frame before its answer",
     [](LinkFixture& link) {
         EstablishByRequest(link);
         link.calls.traceLines.clear();
         link.FeedMessage("04 01 01 00 00 3B 00 00 00 01 10");
         ASSERT_EQ(link.calls.traceLines.size(), 2u);
         EXPECT_NE(link.calls.traceLines[0].find("04 01 01 00"), std::string::npos)
             << link.calls.traceLines[0];
         EXPECT_NE(link.calls.traceLines[1].find("02 02 01 00"), std::string::npos)
             << link.calls.traceLines[1];
     }},
};

TEST(LinkGuards, EachRuleHolds) {
    for (const Guard& g : Guards) {
        SCOPED_TRACE(g.rule);
        LinkFixture link;
        g.run(link);
    }
}

} // namespace
