/*
 * Drives the station's side of the link set-up from reset through wait to established, by feeding
 * it unit frames and moving a fake clock, then checks what it writes back and which state it
 * reaches. Time matters as much as the frames: each 500 ms tick repeats the link request, counts
 * an attempt and allows one more immediate answer. Reading the written frames also removes them,
 * so the tests empty the line before a step whose answer they check. The unit's frames are written
 * by hand, except in the last test, which runs the simulated unit.
 */
#include "LinkTestSupport.h"
#include "UnitLinkFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Frames = std::vector<std::string>;

// The references below bind into link, so link must stay the first member: members are initialised
// in the order of declaration.
class LinkSetup : public ::testing::Test {
  protected:
    LinkFixture link;
    decltype(link.jig)& jig = link.jig;
    FakeClock& clock = link.stack.clock;
    FakeSerialPort& port = *link.stack.port;
};

TEST_F(LinkSetup, StartSendsALinkRequestAtOnceAndEvery500ms) {
    link.Start();
    // Compared as raw bytes, so the framing and check bytes around 01 0E 01 01 are pinned too;
    // Sent() would show only the decoded text.
    EXPECT_EQ(HexString(port.TakeWritten()), "16 10 02 01 0E 01 01 10 03 8A 09");
    clock.Advance(499);
    EXPECT_TRUE(link.Sent().empty());
    clock.Advance(1);
    EXPECT_EQ(link.Sent(), Frames{"L 01 0E 01 01"});
    EXPECT_EQ(link.calls.linkText, "Link Lost - Reset");
    clock.Advance(1000);
    EXPECT_EQ(link.Sent(), (Frames{"L 01 0E 01 01", "L 01 0E 01 01"}));
    EXPECT_EQ(link.calls.beeps, 1); // the reset notice of Start
}

// The lower value wins at once: 0E meets 0A, the answer already carries 0A, and the tick repeats
// that instead of our first offer.
TEST_F(LinkSetup, UnitWithSmallerParametersLowersOursAndMovesToWait) {
    link.Start();
    link.Sent();
    link.FeedMessage("01 0A 01 01");
    EXPECT_EQ(jig.ComLvl1.LinkState, LinkLostWait);
    EXPECT_EQ(link.Sent(), Frames{"L 01 0A 01 01"});
    clock.Advance(500);
    EXPECT_EQ(link.calls.linkText, "Link Lost - Wait");
    EXPECT_EQ(link.Sent(), Frames{"L 01 0A 01 01"});
}

// Frames while reset are answered with a link request, once per tick of timer 0; an acknowledge
// (a unit's answer to our request) moves the set-up on, as a link request does.
TEST(LinkSetupFromReset, FramesAreAnsweredOncePerTick) {
    struct Case {
        const char* unitSends;
        uint8_t state;
        // What a second identical frame in the same tick gets. A transfer leaves the state at
        // reset with the tick's answer used up, so nothing goes out; the other two have moved on
        // to wait, where the repeat completes the set-up and is acknowledged.
        Frames answerToTheSameAgain;
    };
    const Case cases[] = {{"02 01 01 00", LinkLostWait, {"L 02 01 01 00"}},
                          {"04 01 01 00 00 C1", LinkLostReset, {}},
                          {"01 0A 01 01", LinkLostWait, {"L 02 01 01 00"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unitSends);
        LinkFixture link;
        auto& jig = link.jig;
        link.Start();
        link.Sent();
        for (int i = 0; i < 3; ++i)
            link.FeedMessage("04 07 01 00 00 C1"); // a transfer: answered, the rest of the tick quiet
        link.Sent();
        link.stack.clock.Advance(500);
        // Takes the tick's own request off the line, so that the count of one below is the answer
        // to the unit's frame alone.
        EXPECT_EQ(link.Sent(), Frames{"L 01 0E 01 01"});
        link.FeedMessage(c.unitSends); // answered at once after the tick
        EXPECT_EQ(link.Sent().size(), 1u);
        EXPECT_EQ(jig.ComLvl1.LinkState, c.state);
        link.FeedMessage(c.unitSends);
        EXPECT_EQ(link.Sent(), c.answerToTheSameAgain);
    }
}

struct WaitCase {
    const char* unitSends;
    uint8_t state;
    uint8_t credit;
    Frames answer;
};

TEST(LinkSetupFromWait, WhatEstablishesTheLink) {
    // Ours stand at 0A 01 here. Only an equal request, or an acknowledge naming transfer 1, ends
    // the set-up; the acknowledge's third byte becomes the credit (03 gives 3), while an equal
    // request gives 1. An acknowledge naming 7 does not fit a link that numbers from 1, and a
    // request of 09 lowers ours again and needs another round.
    const WaitCase cases[] = {
        {"01 0A 01 01", LinkEstablished, 1, {"L 02 01 01 00"}},
        {"02 01 03 00", LinkEstablished, 3, {"L 02 01 01 00"}},
        {"02 07 01 00", LinkLostWait, 0, {"L 01 0A 01 01"}},
        {"01 09 01 01", LinkLostWait, 0, {"L 01 09 01 01"}},
        {"04 01 01 00 00 C1", LinkLostWait, 0, {"L 01 0A 01 01"}},
        {"07 00", LinkLostWait, 0, {}},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.unitSends);
        LinkFixture fresh;
        auto& jig = fresh.jig;
        fresh.Start();
        fresh.FeedMessage("01 0A 01 01"); // to LinkLostWait with parameters 0A 01
        fresh.stack.clock.Advance(500);   // a tick: the next frame is answered at once
        fresh.Sent();
        fresh.FeedMessage(c.unitSends);
        EXPECT_EQ(fresh.Sent(), c.answer);
        EXPECT_EQ(jig.ComLvl1.LinkState, c.state);
        EXPECT_EQ(jig.ComLvl1.SendCredit, c.credit);
        if (c.state == LinkEstablished) {
            EXPECT_EQ(jig.ComLvl1.NextSendSeq, 1);
            EXPECT_EQ(fresh.stack.timers[2]->Interval(), 15000u);
            fresh.stack.clock.Advance(500);
            EXPECT_EQ(fresh.calls.linkText, "Link Established ");
        }
    }
}

TEST_F(LinkSetup, TwentyRequestExpiriesFallBackToResetCountingFromReset) {
    link.Start();
    // Five expiries in reset and fourteen in wait make 19: the move to wait does not clear the
    // count, so the next expiry is the twentieth.
    clock.Advance(5 * 500);
    link.FeedMessage("01 0A 01 01");
    ASSERT_EQ(jig.ComLvl1.LinkState, LinkLostWait);
    clock.Advance(14 * 500);
    EXPECT_EQ(jig.ComLvl1.LinkState, LinkLostWait);
    EXPECT_EQ(jig.ComLvl1.LinkRequestAttempts, 19);
    clock.Advance(500);
    EXPECT_EQ(jig.ComLvl1.LinkState, LinkLostReset);
    // The 0A taken from the unit is dropped here, and the single beep is still the one from Start.
    EXPECT_EQ(jig.ComLvl1.LinkRequestAttempts, 0);
    // Falling back starts again from our own parameters and does not reset the link.
    EXPECT_EQ(jig.ComLvl1.LinkParam1, 0x0E);
    EXPECT_EQ(link.calls.beeps, 1);
}

// Ours follow the unit's latest request, never above our own (14, 1).
TEST(LinkParameters, NegotiationFollowsTheUnitNeverAboveOurOwn) {
    // Each parameter becomes the smaller of the unit's value and our own limit, whatever it was
    // before: from 10, a request of 14 raises it to 14. Agreement means that the request equals
    // the values held before the call, so 20, 3 against 14, 1 is no agreement although ours stay
    // 14, 1.
    struct Case {
        uint8_t before1, before2;
        uint8_t p1, p2;
        bool agreed;
        uint8_t own1, own2;
    };
    const Case cases[] = {
        {14, 1, 14, 1, true, 14, 1},  {14, 1, 10, 1, false, 10, 1}, {14, 1, 20, 0, false, 14, 0},
        {14, 1, 20, 3, false, 14, 1}, {14, 1, 0, 0, false, 0, 0},   {10, 1, 10, 1, true, 10, 1},
        {10, 1, 14, 1, false, 14, 1}, {10, 0, 12, 3, false, 12, 1}, {10, 1, 9, 1, false, 9, 1},
    };
    for (const Case& c : cases) {
        TLinkJig jig;
        jig.ComLvl1.LinkParam1 = c.before1;
        jig.ComLvl1.LinkParam2 = c.before2;
        EXPECT_EQ(NegotiateLinkParameters(jig, c.p1, c.p2), c.agreed);
        EXPECT_EQ(jig.ComLvl1.LinkParam1, c.own1);
        EXPECT_EQ(jig.ComLvl1.LinkParam2, c.own2);
    }
}

TEST_F(LinkSetup, StepsDoNothingWhileThePortIsClosed) {
    link.Start();
    link.Sent();
    // Start's request has been read off already, so any byte found at the end was written after
    // this point.
    CloseSerialPort(jig);
    LinkStep(jig);
    LinkTimerExpired(jig, 0);
    EXPECT_TRUE(port.TakeWritten().empty());
}

TEST(LinkSetupWithUnit, SimulatedUnitWithSmallerParametersBringsTheLinkUpFromStart) {
    unitsim::Options options;
    options.linkConfig.param1 = 0x0A;
    options.identity = false;
    UnitLinkFixture link(options);
    auto& jig = link.jig;
    link.Start();
    EXPECT_EQ(jig.ComLvl1.LinkState, LinkLostReset); // nothing reaches the unit inside the write
    link.unit.Pump();
    EXPECT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
    EXPECT_EQ(jig.ComLvl1.LinkParam1, 0x0A);
    EXPECT_EQ(jig.ComLvl1.SendCredit, 1);
    const Frames seen = link.Sent();
    // At least Start's request, one more frame and the closing acknowledge: with 0A against 0E the
    // first exchange cannot agree.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.back(), "L 02 01 01 00");
    EXPECT_TRUE(link.unit.LinkUp());
    EXPECT_EQ(link.unit.Printed(), std::vector<std::string>{"LINK UP"});
}

} // namespace
