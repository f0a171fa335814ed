// The reading of the station's line and the simulated unit on the fake port: the two pieces the
// link tests take the unit's side from.
#include "LinkTestSupport.h"
#include "UnitLinkFixture.h"
#include "messages/Txfunc_unit.h"
#include "sim/LineFraming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Frames = std::vector<std::string>;

// The first character of a frame's text tells its kind: L for a long frame, H for a head frame, ?
// for bytes that made no good frame.
std::vector<std::string> Texts(const std::vector<LineFrame>& frames) {
    std::vector<std::string> out;
    for (const LineFrame& f : frames)
        out.push_back(f.Text());
    return out;
}

TEST(StationLine, SplitsFramesAndShowsWhatIsNoGoodFrame) {
    struct Case {
        const char* line;
        Frames frames;
    };
    // Good frames lose their 16 10 02 lead-in, and a long frame also its 10 03 and the two bytes
    // after it. A wrong last byte, 0A for 09 or 39 for 38, turns the whole frame into one ? entry
    // with its bytes kept. The head frame 06 ends at once, so the 16 after it opens the next
    // frame.
    const Case cases[] = {
        {"16 10 02 01 0E 01 01 10 03 8A 09", {"L 01 0E 01 01"}},
        {"16 10 02 06 16 10 02 05 FF 0C 38", {"H 06", "H 05 FF 0C"}},
        {"16 10 02 05 FF 0C 38 16 10 02 01 0E 01 01 10 03 8A 09", {"H 05 FF 0C", "L 01 0E 01 01"}},
        {"00 16 16 10 02 01 0E 01 01 10 03 8A 09", {"? 00 16", "L 01 0E 01 01"}},
        {"16 10 02 01 0E 01 01 10 03 8A 0A", {"? 16 10 02 01 0E 01 01 10 03 8A 0A"}},
        {"16 10 02 05 FF 0C 39", {"? 16 10 02 05 FF 0C 39"}},
        {"16 10 02 01 0E 01 01 10 03 8A 09 16 10 02 01 0E", {"L 01 0E 01 01", "? 16 10 02 01 0E"}},
        // A long frame broken off by the start of the next one.
        {"16 10 02 04 01 16 10 02 01 0E 01 01 10 03 8A 09", {"? 16 10 02 04 01", "L 01 0E 01 01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Texts(ReadStationLine(Hex(c.line))), c.frames);
    }
}

TEST(StationLine, UndoesTheDoublingOfDle) {
    // The message holds a single 10 and a pair of them, so a reader that collapsed real pairs
    // would lose a byte. The acknowledgement behind it shows that the end of the long frame is
    // found too.
    const std::vector<uint8_t> message = {0x04, 0x10, 0x01, 0x00, 0x10, 0x10};
    std::vector<uint8_t> line = unitsim::EncodeLongFrame(message);
    const std::vector<uint8_t> ack = unitsim::EncodeHeadFrame({0x06});
    line.insert(line.end(), ack.begin(), ack.end());
    EXPECT_EQ(Texts(ReadStationLine(line)), (Frames{"L 04 10 01 00 10 10", "H 06"}));
}

class SimulatedUnit : public ::testing::Test {
  protected:
    static unitsim::Options Larch() {
        unitsim::Options options;
        options.identity = false;
        return options;
    }
    void BringUp() {
        link.Start();
        link.unit.Pump();
        ASSERT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
        link.Sent();
    }
    UnitLinkFixture link{Larch()};
    decltype(link.jig)& jig = link.jig;
};

TEST_F(SimulatedUnit, KeyPressReachesTheDecoderAndItsAnswerTheUnitsDisplay) {
    BringUp();
    link.calls.onDecoder = [this](const DecoderCall& call) {
        if (call.name == "Key") TxDisplayText(jig, 1, 1, 102, "Key 5");
    };
    link.unit.Command("press 5");
    ASSERT_EQ(link.calls.decoderCalls.size(), 1u);
    EXPECT_EQ(link.calls.decoderCalls[0].name, "Key");
    EXPECT_EQ(HexString(link.calls.decoderCalls[0].bytes), "05 00");
    EXPECT_EQ(link.unit.Received(), Frames{"00 A9 01 01 00 06 66 4B 65 79 20 35 00"});
    EXPECT_EQ(link.unit.Unit().Row(1), " Key 5");
    EXPECT_TRUE(MsgQueueEmpty(jig));
}

TEST_F(SimulatedUnit, AnswersAndKeepAlivesRunOnTheFakeClock) {
    link.Start();
    link.stack.clock.Advance(1); // the line takes a millisecond to the unit
    EXPECT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
    EXPECT_TRUE(link.unit.LinkUp());
    // The unit's keep-alive after 10 s of silence, on the same clock, keeps the link up.
    link.Sent();
    link.stack.clock.Advance(200000);
    EXPECT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
    EXPECT_EQ(jig.ComLvl1.Stats.FullLinkResets, 1u);
}

TEST(SimulatedUnitFaults, EveryCommandArrivesOnceInOrderOverALossyLine) {
    unitsim::Options options;
    options.identity = false;
    options.faults.drop = 0.2;
    options.faults.corrupt = 0.1;
    options.faults.seed = 7;
    UnitLinkFixture link(options);
    auto& jig = link.jig;
    link.Start();
    link.stack.clock.Advance(5000);
    ASSERT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
    Frames expected;
    for (uint8_t level = 0; level < 20; ++level) {
        TxContrast(jig, level);
        expected.push_back("00 AD 00 00 00 01 " + HexString({level}));
        link.stack.clock.Advance(5000);
    }
    EXPECT_EQ(link.unit.Received(), expected);
    EXPECT_TRUE(MsgQueueEmpty(jig));
    link.unit.Command("stats");
    const std::string stats = link.unit.Printed().back();
    EXPECT_EQ(stats.find("rx_dropped=0 "), std::string::npos) << stats;
    EXPECT_EQ(stats.find("tx_dropped=0 "), std::string::npos) << stats;
}

// A unit that, instead of acknowledging some of the station's transfers, starts the link set-up
// anew while its own reports are on their way: each such transfer is in flight at the station
// when the unit's request arrives, so the station gives it up and says so once, and one set-up
// brings the link back, whatever acknowledges of the link before cross the request. Every other
// message arrives once and in order.
TEST(SimulatedUnitFaults, SetUpStartedAgainInsteadOfAnAcknowledgeCostsThatMessageAndIsTold) {
    unitsim::Options options;
    options.faults.restart = 0.2;
    options.faults.seed = 5;
    UnitLinkFixture link(options);
    auto& jig = link.jig;
    link.Start();
    link.stack.clock.Advance(5000);
    ASSERT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
    const TComLvl1Stats before = jig.ComLvl1.Stats;
    const size_t setUpsBefore = static_cast<size_t>(
        std::count(link.unit.Printed().begin(), link.unit.Printed().end(), std::string("LINK UP")));
    Frames sent;
    for (uint8_t level = 0; level < 40; ++level) {
        TxContrast(jig, level);
        link.unit.Command(level % 2 ? "release 5" : "press 5");
        sent.push_back("00 AD 00 00 00 01 " + HexString({level}));
        link.stack.clock.Advance(3000);
        ASSERT_EQ(jig.ComLvl1.LinkState, LinkEstablished) << "after message " << int(level);
    }
    const Frames received = link.unit.Received();
    size_t next = 0;
    for (const std::string& frame : received) {
        while (next < sent.size() && sent[next] != frame)
            ++next;
        ASSERT_LT(next, sent.size()) << frame << " twice or out of order";
        ++next;
    }
    const uint32_t lost = jig.ComLvl1.Stats.TransfersLost - before.TransfersLost;
    EXPECT_GT(lost, 0u);
    EXPECT_EQ(sent.size() - received.size(), lost);
    EXPECT_EQ(link.calls.lost.size(), lost);
    EXPECT_EQ(jig.ComLvl1.Stats.SetUpRestarts - before.SetUpRestarts, lost);
    EXPECT_EQ(jig.ComLvl1.Stats.FullLinkResets, before.FullLinkResets);
    const size_t setUps = static_cast<size_t>(
        std::count(link.unit.Printed().begin(), link.unit.Printed().end(), std::string("LINK UP")));
    EXPECT_EQ(setUps - setUpsBefore, lost);
    link.unit.Command("stats");
    const std::string stats = link.unit.Printed().back();
    EXPECT_NE(stats.find(" restarts=" + std::to_string(lost) + " "), std::string::npos) << stats;
    EXPECT_NE(stats.find(" failures=0 "), std::string::npos) << stats;
}

} // namespace
