// The link against units that answer in the ways a unit may: repeated acknowledgements while a
// transfer is outstanding, a set-up started again by the unit, units whose set-up answers would
// keep both sides busy, and an acknowledgement that never comes.
#include "LinkTestSupport.h"
#include "UnitLinkFixture.h"
#include "messages/Txfunc_unit.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Frames = std::vector<std::string>;

const std::string Key5Echo = "L 04 01 01 00 00 A9 01 01 00 06 66 4B 65 79 20 35 00";
const std::string Key6Echo = "L 04 02 01 00 00 A9 01 01 00 06 66 4B 65 79 20 36 00";

// The echo of "Key 5" is lost on the line; the unit's keep-alive (the same acknowledgement
// again) crosses it. The outstanding echo is repeated (once for the two repeats), the next
// waits, and both arrive once, in order, without a reset.
TEST(OneTransferInFlight, LostEchoAndTheSameAcknowledgementAgain) {
    LinkFixture link;
    auto& jig = link.jig;
    link.Establish(1);
    link.calls.onDecoder = [&jig](const DecoderCall& call) {
        TxDisplayText(jig, 1, 1, 102, call.bytes[0] == 5 ? "Key 5" : "Key 6");
    };
    link.FeedMessage("04 01 01 00 00 C1 00 00 00 02 05 00");
    EXPECT_EQ(link.Sent(), (Frames{"L 02 02 01 00", Key5Echo})); // the echo, lost on the line
    link.FeedMessage("04 02 01 00 00 C1 00 00 00 02 06 00");
    EXPECT_EQ(link.Sent(), Frames{"L 02 03 01 00"}); // "Key 6" waits behind the echo in flight
    link.FeedMessage("02 01 01 00");                 // the unit's keep-alive: nothing new
    EXPECT_EQ(link.Sent(), Frames{Key5Echo});
    EXPECT_EQ(jig.ComLvl1.SendCredit, 0);
    link.FeedMessage("02 01 01 00"); // and once more in the same retry period: the same news
    EXPECT_TRUE(link.Sent().empty());
    link.FeedMessage("02 02 01 00");
    EXPECT_EQ(link.Sent(), Frames{Key6Echo});
    link.FeedMessage("02 03 01 00");
    EXPECT_TRUE(link.Sent().empty());
    EXPECT_TRUE(MsgQueueEmpty(jig));
    EXPECT_EQ(jig.ComLvl1.Stats.FullLinkResets, 1u);
    EXPECT_TRUE(link.calls.lost.empty());
}

// Over the simulated unit with repeated acknowledgements and keep-alives crossing lost
// transfers, bursts of commands arrive once each and in order.
TEST(OneTransferInFlight, BurstsArriveOnceInOrderWhileTheUnitRepeatsAcknowledgements) {
    for (uint64_t seed : {3u, 11u, 29u}) {
        SCOPED_TRACE(seed);
        unitsim::Options options;
        options.identity = false;
        options.faults.drop = 0.05;
        options.faults.corrupt = 0.01;
        options.faults.dupAck = 0.3;
        options.faults.seed = seed;
        UnitLinkFixture link(options);
        auto& jig = link.jig;
        link.Start();
        link.stack.clock.Advance(3000);
        ASSERT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
        Frames expected;
        for (int burst = 0; burst < 8; ++burst) {
            for (int i = 0; i < 5; ++i) {
                const uint8_t level = static_cast<uint8_t>(burst * 5 + i);
                TxContrast(jig, level);
                expected.push_back("00 AD 00 00 00 01 " + HexString({level}));
            }
            link.stack.clock.Advance(3000);
        }
        EXPECT_EQ(link.unit.Received(), expected);
        EXPECT_EQ(jig.ComLvl1.Stats.FullLinkResets, 1u);
        link.unit.Command("stats");
        EXPECT_EQ(link.unit.Printed().back().find("acks_repeated=0 "), std::string::npos);
    }
}

// Units that repeat acknowledgements on a clean line: one that answers every acknowledge of the
// station with its own (naming the transfer before the one on its way), and ones that send half
// or all of their acknowledgements twice. The station keeps transfers following each other (a
// queue of contrast commands, key echoes behind them), so every repeat crosses a transfer in
// flight: a burst of repeats costs that transfer one resend, never the link. No reset, every
// message once and in order, and the sequence numbers past five wraps.
TEST(RepeatedAcknowledgements, NeverSnowballIntoResets) {
    struct Case {
        const char* unit;
        bool ackEcho;
        double dupAck;
    };
    for (const Case& c :
         {Case{"acknowledge echoed", true, 0.0}, Case{"half the acknowledgements twice", false, 0.5},
          Case{"every acknowledgement twice", false, 1.0}}) {
        SCOPED_TRACE(c.unit);
        unitsim::Options options;
        options.identity = false;
        options.linkConfig.ackEcho = c.ackEcho;
        options.faults.dupAck = c.dupAck;
        UnitLinkFixture link(options);
        auto& jig = link.jig;
        link.calls.onDecoder = [&jig](const DecoderCall& call) {
            TxDisplayText(jig, 1, 1, 102, call.bytes[1] == 0 ? "Key 5" : " ");
        };
        link.Start();
        link.stack.clock.Advance(3000);
        ASSERT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
        Frames expected;
        for (int i = 0; i < 100; ++i) {
            for (int level = 0; level < 12; ++level) {
                TxContrast(jig, static_cast<uint8_t>(level));
                expected.push_back("00 AD 00 00 00 01 " + HexString({static_cast<uint8_t>(level)}));
            }
            // The unit's reports cross the commands on the line: all of them in one exchange.
            for (int press = 0; press < 6; ++press) {
                link.unit.Simulator().AddCommand("press 5", link.stack.clock.now);
                expected.push_back("00 A9 01 01 00 06 66 4B 65 79 20 35 00");
                link.unit.Simulator().AddCommand("release 5", link.stack.clock.now);
                expected.push_back("00 A9 01 01 00 02 66 20 00");
            }
            link.unit.Pump();
            link.stack.clock.Advance(100);
        }
        link.stack.clock.Advance(3000);
        EXPECT_EQ(jig.ComLvl1.Stats.FullLinkResets, 1u); // the Start
        EXPECT_EQ(jig.ComLvl1.Stats.TransfersLost, 0u);
        EXPECT_TRUE(link.unit.Received() == expected)
            << link.unit.Received().size() << " of " << expected.size();
        EXPECT_EQ(link.calls.beeps, 1);
    }
}

// The unit starts the set-up again while a transfer is unacknowledged: the transfer is given up
// and the operator hears it; what waits behind it goes out after the new set-up.
TEST(LossHeard, SetUpStartedByTheUnitGivesUpTheTransferInFlightAudibly) {
    struct Case {
        const char* unitSends;
        bool inFlight;
    };
    const Case cases[] = {
        {"01 0E 01 01", true}, {"04 05 01 00 00 C1 00 00 00 02 05 00", true}, {"01 0E 01 01", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unitSends);
        LinkFixture link;
        auto& jig = link.jig;
        link.Establish(1);
        if (c.inFlight) {
            TxLeds(jig, 1);
            TxLeds(jig, 2);
        }
        link.Sent();
        link.FeedMessage(c.unitSends);
        EXPECT_EQ(jig.ComLvl1.LinkState, LinkLostWait);
        EXPECT_EQ(jig.ComLvl1.Stats.TransfersLost, c.inFlight ? 1u : 0u);
        EXPECT_EQ(link.calls.lost,
                  c.inFlight ? std::vector<std::string>{TransferLostText} : std::vector<std::string>{});
        link.FeedMessage("01 0E 01 01");
        link.FeedMessage("02 01 01 00");
        const Frames after = link.Sent();
        ASSERT_FALSE(after.empty());
        if (c.inFlight) {
            EXPECT_EQ(after.back(), "L 04 01 01 00 00 A4 00 00 00 01 02");
        }
        EXPECT_EQ(jig.ComLvl1.Stats.FullLinkResets, 1u);
    }
}

// The station starts the set-up again (a transfer far out of sequence) while the unit keeps the
// link up; the station's request is lost. The unit's keep-alive names the next number it expects
// on the old link, so it cannot end a new set-up, which numbers from 1: taken for one, the first
// transfer after it is the unit's "previous" one, acknowledged and never delivered.
TEST(LossHeard, AnAcknowledgeFromBeforeTheSetUpDoesNotEndIt) {
    LinkFixture link;
    auto& jig = link.jig;
    link.Establish(1);
    TxLeds(jig, 1);
    link.FeedMessage("02 02 01 00");
    link.FeedMessage("04 09 01 00 00 C1 00 00 00 02 05 00");
    ASSERT_EQ(jig.ComLvl1.LinkState, LinkLostWait);
    link.stack.clock.Advance(500);
    link.Sent();
    TxLeds(jig, 2);
    link.FeedMessage("02 02 01 00"); // the unit's keep-alive on the old link
    EXPECT_EQ(jig.ComLvl1.LinkState, LinkLostWait);
    EXPECT_EQ(link.Sent(), Frames{"L 01 0E 01 01"});
    // The unit sets up anew on our request: the waiting message goes out as transfer 1 at the
    // next tick (and is repeated until the unit acknowledges it).
    link.FeedMessage("01 0E 01 01");
    EXPECT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
    link.stack.clock.Advance(500);
    const Frames sent = link.Sent();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(Frames(sent.begin(), sent.begin() + 2),
              (Frames{"L 02 01 01 00", "L 04 01 01 00 00 A4 00 00 00 01 02"}));
    EXPECT_TRUE(link.calls.lost.empty());
}

// A unit played by a function from each frame the station sends to the unit's answers.
using Answerer = std::function<Frames(const std::string& stationFrame)>;

struct SetUpRun {
    int mostRequestsInASecond = 0;
    uint64_t establishedAtMs = 0; // 0 when never
};

// Runs the line for ms of fake time, answering each station frame one millisecond later.
SetUpRun RunAgainst(TDecoderJig& jig, LinkFixture& link, const Answerer& unit, uint64_t ms) {
    SetUpRun run;
    std::map<uint64_t, int> requestsPerSecond;
    FakeClock& clock = link.stack.clock;
    const uint64_t start = clock.now;
    Frames pending;
    for (uint64_t t = 0; t < ms; ++t) {
        Frames answers;
        for (const std::string& frame : pending)
            for (const std::string& a : unit(frame))
                answers.push_back(a);
        for (const std::string& a : answers)
            link.FeedMessage(a);
        clock.Advance(1);
        pending = link.Sent();
        for (const std::string& f : pending)
            if (f.rfind("L 01 ", 0) == 0) ++requestsPerSecond[(clock.now - start) / 1000];
        if (!run.establishedAtMs && jig.ComLvl1.LinkState == LinkEstablished)
            run.establishedAtMs = clock.now - start;
    }
    for (const auto& [second, n] : requestsPerSecond)
        run.mostRequestsInASecond = std::max(run.mostRequestsInASecond, n);
    return run;
}

// Answers a link request with its own parameters by a link acknowledge, any other by its own
// request; acknowledges transfers.
Frames AcknowledgingUnit(const std::string& f) {
    if (f == "L 01 0E 01 01") return {"02 01 01 00"};
    if (f.rfind("L 01 ", 0) == 0) return {"01 0E 01 01"};
    if (f.rfind("L 04 ", 0) == 0) return {"02 02 01 00"};
    return {};
}

TEST(NoSetUpLoop, StartAgainWithAUnitThatAcknowledgesOurRequest) {
    LinkFixture link;
    auto& jig = link.jig;
    link.Start();
    SetUpRun first = RunAgainst(jig, link, AcknowledgingUnit, 2000);
    ASSERT_NE(first.establishedAtMs, 0u);
    link.Start(); // Start pressed a second time
    const SetUpRun again = RunAgainst(jig, link, AcknowledgingUnit, 5000);
    EXPECT_NE(again.establishedAtMs, 0u);
    EXPECT_LE(again.establishedAtMs, 3000u);
    EXPECT_LE(again.mostRequestsInASecond, 4);
    EXPECT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
}

TEST(NoSetUpLoop, UnitThatOfferedLowerParametersOnceThenKeepsItsOwn) {
    LinkFixture link;
    auto& jig = link.jig;
    link.Start();
    link.FeedMessage("01 00 00 01"); // lowers ours to 00 00
    link.Sent();
    const Answerer keepsItsOwn = [](const std::string& f) -> Frames {
        if (f == "L 01 0E 01 01") return {"01 0E 01 01"};
        if (f.rfind("L 01 ", 0) == 0) return {"01 0E 01 01"};
        return {};
    };
    const SetUpRun run = RunAgainst(jig, link, keepsItsOwn, 15000);
    // Its next request raises ours to its own again: up within a few ticks, not after the 20
    // attempts that start the set-up again from our own parameters.
    EXPECT_NE(run.establishedAtMs, 0u);
    EXPECT_LE(run.establishedAtMs, 3000u);
    EXPECT_LE(run.mostRequestsInASecond, 4);
    EXPECT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
    EXPECT_EQ(jig.ComLvl1.LinkParam1, 0x0E);
}

// Set up by an acknowledge that grants no credit; the unit's acknowledgement that would grant it
// is lost. The unit's own transfers keep supervision content.
TEST(NoSilentStall, MessagesWaitingForCreditLongerThanSupervisionResetTheLink) {
    for (bool creditComes : {false, true}) {
        SCOPED_TRACE(creditComes);
        LinkFixture link;
        auto& jig = link.jig;
        link.EstablishWithoutCredit();
        ASSERT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
        ASSERT_EQ(jig.ComLvl1.SendCredit, 0);
        TxLeds(jig, 1);
        uint8_t seq = 1;
        for (int s = 0; s < 20; ++s) {
            link.stack.clock.Advance(1000);
            link.FeedMessage("04 " + HexString({seq++}) + " 01 00 00 3B 00 00 00 01 10");
            if (creditComes && s == 13) link.FeedMessage("02 01 01 00"); // credit: TxLeds goes
            if (creditComes && s == 14) link.FeedMessage("02 02 01 00");
        }
        EXPECT_EQ(jig.ComLvl1.Stats.CreditStalls, creditComes ? 0u : 1u);
        EXPECT_EQ(jig.ComLvl1.Stats.FullLinkResets, creditComes ? 1u : 2u);
        EXPECT_EQ(link.calls.beeps, creditComes ? 1 : 2);
    }
}

TEST(NoSilentStall, StallEndsJustAfterTheSupervisionInterval) {
    LinkFixture link;
    auto& jig = link.jig;
    link.EstablishWithoutCredit();
    TxLeds(jig, 1);
    link.stack.clock.Advance(15000);
    EXPECT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
    link.stack.clock.Advance(500);
    EXPECT_EQ(jig.ComLvl1.LinkState, LinkLostReset);
    EXPECT_EQ(jig.ComLvl1.Stats.CreditStalls, 1u);
}

} // namespace
