// The soak's exact accounting follows each event through the station's stack, so it must tell
// apart echoes with the same text: a release whose transfer a reset took with it from a later
// release that got through. It must also still catch a loss nobody heard, an acknowledged
// transfer that never reached the unit, and a second delivery.
#include "TransferLedger.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {
const std::string R = "      "; // every release echoes the same text

struct Step {
    // 's' sent, 'r' its report reached the station and the echo was queued, 'R' reached but the
    // queue refused the echo, 'd' reached and the decoder is still at work, 'q' the decoder
    // returned with nothing new in the queue, 't' taken for a transfer, 'u' the transfer in
    // flight given up, 'x' a full reset discarding the queue, 'b' a beep, 'e' echoed at the unit,
    // 'g' the unit gave a report up
    char kind;
    int code = 0;
    int state = 0;
    std::string text = {};
};

struct TrailCase {
    const char* name;
    std::vector<Step> steps;
    uint64_t delivered, lostHeard, lostAtUnit, unheard, duplicates, outOfOrder;
    bool holds;
    bool acknowledgedAtEnd = true;
};

Step Press(int code, const char* name) {
    return {'s', code, 0, name};
}
Step Release(int code) {
    return {'s', code, 1, R};
}
Step Reached(int code, int state) {
    return {'r', code, state};
}
Step Taken(const std::string& text) {
    return {'t', 0, 0, text};
}
Step Echo(const std::string& text) {
    return {'e', 0, 0, text};
}
const Step Beep{'b'}, GivenUp{'u'}, Reset{'x'}, UnitGaveUp{'g'};

// Press and release HOOK (22), then KEY UP (23), every report reaching the station.
std::vector<Step> FourEvents(std::vector<Step> rest) {
    std::vector<Step> steps = {Press(22, "HOOK"), Release(22),    Press(23, "KEY UP"), Release(23),
                               Reached(22, 0),    Reached(22, 1), Reached(23, 0),      Reached(23, 1)};
    steps.insert(steps.end(), rest.begin(), rest.end());
    return steps;
}

const TrailCase Cases[] = {
    {"AllThrough",
     FourEvents({Taken("HOOK"), Echo("HOOK"), Taken(R), Echo(R), Taken("KEY UP"), Echo("KEY UP"), Taken(R),
                 Echo(R)}),
     4, 0, 0, 0, 0, 0, true},
    // The first release's transfer is given up; the one release echo at the unit is the second's.
    // Matched by text alone it would be the first's, and the second would look lost unheard.
    {"ReleaseEchoAfterAGivenUpReleaseIsTheLaterOne",
     {Press(22, "HOOK"), Release(22), Press(23, "KEY UP"), Release(23), UnitGaveUp, Reached(22, 0),
      Reached(22, 1), Reached(23, 1), Taken("HOOK"), Echo("HOOK"), Taken(R), GivenUp, Beep, Taken(R),
      Echo(R)},
     2,
     1,
     1,
     0,
     0,
     0,
     true},
    {"GivenUpWithoutABeep",
     {Press(22, "HOOK"), Release(22), Press(23, "KEY UP"), Release(23), UnitGaveUp, Reached(22, 0),
      Reached(22, 1), Reached(23, 1), Taken("HOOK"), Echo("HOOK"), Taken(R), GivenUp, Taken(R), Echo(R)},
     2,
     0,
     1,
     1,
     0,
     0,
     false},
    // A transfer in flight at a reset may have reached the unit all the same.
    {"InFlightAtAResetButDelivered",
     FourEvents({Taken("HOOK"), Echo("HOOK"), Taken(R), Echo(R), Reset, Beep}), 2, 2, 0, 0, 0, 0, true},
    {"QueueDiscardedInAHeardReset", FourEvents({Taken("HOOK"), Echo("HOOK"), Taken(R), Reset, Beep, Echo(R)}),
     2, 2, 0, 0, 0, 0, true},
    {"AcknowledgedButNeverEchoed",
     FourEvents({Taken("HOOK"), Taken(R), Taken("KEY UP"), Taken(R), Echo("HOOK"), Echo("KEY UP"), Echo(R)}),
     3, 0, 0, 1, 0, 0, false},
    {"RefusedByTheFullQueue",
     {Press(22, "HOOK"), Release(22), Reached(22, 0), {'R', 22, 1}, Taken("HOOK"), Echo("HOOK")},
     1,
     0,
     0,
     1,
     0,
     0,
     false},
    {"TakenBeforeTheDecoderReturned",
     {Press(22, "HOOK"), {'d', 22, 0}, Taken("HOOK"), {'q'}, Echo("HOOK")},
     1,
     0,
     0,
     0,
     0,
     0,
     true},
    {"SecondDelivery",
     {Press(22, "HOOK"), Reached(22, 0), Taken("HOOK"), Echo("HOOK"), Echo("HOOK")},
     1,
     0,
     0,
     0,
     1,
     0,
     false},
    {"OutOfOrder",
     {Press(22, "HOOK"), Press(23, "KEY UP"), Reached(22, 0), Reached(23, 0), Taken("HOOK"), Taken("KEY UP"),
      Echo("KEY UP"), Echo("HOOK")},
     1,
     0,
     0,
     1,
     0,
     1,
     false},
    {"StillInFlightAtTheEnd",
     {Press(22, "HOOK"), Reached(22, 0), Taken("HOOK")},
     0,
     0,
     0,
     1,
     0,
     0,
     false,
     false},
    {"NeverReachedTheStationAndTheUnitSaidNothing",
     {Press(22, "HOOK"), Press(23, "KEY UP"), Reached(23, 0), Taken("KEY UP"), Echo("KEY UP")},
     1,
     0,
     1,
     0,
     0,
     0,
     false},
};

void PrintTo(const TrailCase& c, std::ostream* os) {
    *os << c.name;
}

class TransferLedgerTest : public ::testing::TestWithParam<TrailCase> {};

TEST_P(TransferLedgerTest, CountsAndRule) {
    const TrailCase& c = GetParam();
    TransferLedger ledger;
    uint64_t beeps = 0;
    for (const Step& s : c.steps) {
        switch (s.kind) {
        case 's': ledger.Sent(s.code, s.state, s.text); break;
        case 'r': ledger.ReachedStation(s.code, s.state), ledger.Queued(true); break;
        case 'R': ledger.ReachedStation(s.code, s.state), ledger.Queued(false); break;
        case 'd': ledger.ReachedStation(s.code, s.state); break;
        case 'q': ledger.Queued(false); break;
        case 't': ledger.Taken(true, s.text, beeps); break;
        case 'u': ledger.GivenUp(beeps); break;
        case 'x': ledger.Discarded(beeps); break;
        case 'b': ++beeps; break;
        case 'e': ledger.Echoed(s.text, beeps); break;
        case 'g': ledger.GaveUpAtUnit(); break;
        }
    }
    ledger.Finish(beeps, c.acknowledgedAtEnd);
    const EchoFigures& f = ledger.Figures();
    EXPECT_EQ(f.sent, f.delivered + f.lost);
    EXPECT_EQ(f.delivered, c.delivered);
    EXPECT_EQ(f.lostAccounted, c.lostHeard);
    EXPECT_EQ(f.lostAtUnit, c.lostAtUnit);
    EXPECT_EQ(ledger.Unheard(), c.unheard);
    EXPECT_EQ(f.duplicates, c.duplicates);
    EXPECT_EQ(f.outOfOrder, c.outOfOrder);
    EXPECT_EQ(f.Holds(), c.holds);
}

INSTANTIATE_TEST_SUITE_P(Cases, TransferLedgerTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
