// The soak's exact accounting follows each event through the station's stack, so it must tell
// apart echoes with the same text: a release whose transfer a reset took with it from a later
// release that got through. It must also still catch a loss nobody heard, an acknowledged
// transfer that never reached the unit, and a second delivery.
#include "TransferLedger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {
const std::string R = "      "; // every release echoes the same text

struct Step {
    // 's' sent, 'r' its report reached the station and the echo was queued, 'R' reached but the
    // queue refused the echo, 'd' reached and the decoder is still at work, 'q' the decoder
    // returned with nothing new in the queue, 't' taken for a transfer, 'u' the transfer in
    // flight given up, 'x' a full reset discarding the queue, 'b' a beep, 'e' echoed at the unit,
    // 'g' the unit gave a report up, 'o' a message of no event taken for a transfer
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

void Replay(TransferLedger& ledger, const std::vector<Step>& steps, bool acknowledgedAtEnd) {
    uint64_t beeps = 0;
    for (const Step& s : steps) {
        switch (s.kind) {
        case 's': ledger.Sent(s.code, s.state, s.text); break;
        case 'r': ledger.ReachedStation(s.code, s.state), ledger.Queued(true); break;
        case 'R': ledger.ReachedStation(s.code, s.state), ledger.Queued(false); break;
        case 'd': ledger.ReachedStation(s.code, s.state); break;
        case 'q': ledger.Queued(false); break;
        case 't': ledger.Taken(true, s.text, beeps); break;
        case 'o': ledger.Taken(false, "", beeps); break;
        case 'u': ledger.GivenUp(beeps); break;
        case 'x': ledger.Discarded(beeps); break;
        case 'b': ++beeps; break;
        case 'e': ledger.Echoed(s.text, beeps); break;
        case 'g': ledger.GaveUpAtUnit(); break;
        }
    }
    ledger.Finish(beeps, acknowledgedAtEnd);
}

TEST_P(TransferLedgerTest, CountsAndRule) {
    const TrailCase& c = GetParam();
    TransferLedger ledger;
    Replay(ledger, c.steps, c.acknowledgedAtEnd);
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

// A long run of what a lossy line does, drawn at random: a few events ahead of their echoes,
// the echoes read a few transfers late, reports lost at the unit, transfers given up or in flight
// at a reset (some delivered all the same), the queue discarded, messages of no event between
// them, every release echoing the same text. Every loss is heard, but for one fault put in past
// the middle: 'b' the beep after a transfer given up that never reached the unit left out, 'd' an
// acknowledged echo read twice, 'm' an acknowledged echo that never comes.
std::vector<Step> LongTrail(unsigned seed, int events, char fault) {
    struct Key {
        int code;
        const char* name;
    };
    static const Key Keys[] = {{22, "HOOK"}, {23, "KEY UP"}, {24, "KEY DN"}, {15, "KEY F3"}};
    std::mt19937 random(seed);
    auto chance = [&random](unsigned percent) { return random() % 100 < percent; };
    std::vector<Step> steps;
    std::vector<Step> late; // echoes at the unit not read yet
    auto readEchoes = [&](size_t keep) {
        while (late.size() > keep) {
            steps.push_back(late.front());
            late.erase(late.begin());
        }
    };
    bool pressed = false;
    int key = 0;
    for (int sent = 0; sent < events;) {
        std::vector<Step> reached;
        for (unsigned ahead = 1 + random() % 3; ahead > 0 && sent < events; --ahead, ++sent) {
            if (!pressed) key = static_cast<int>(random() % 4);
            steps.push_back(pressed ? Release(Keys[key].code) : Press(Keys[key].code, Keys[key].name));
            pressed = !pressed;
            if (chance(3))
                steps.push_back(UnitGaveUp);
            else
                reached.push_back(steps.back());
        }
        for (const Step& s : reached)
            steps.push_back(Reached(s.code, s.state));
        for (const Step& s : reached) {
            if (chance(3)) steps.push_back({'o'});
            steps.push_back(Taken(s.text));
            const bool pastMiddle = sent > events / 2;
            const unsigned fate = random() % 100;
            const bool delivered = fate >= 7 || chance(50);
            if (delivered) late.push_back(Echo(s.text));
            if (fate < 7) {
                steps.push_back(fate < 4 ? GivenUp : Reset);
                if (fault == 'b' && fate < 4 && !delivered && pastMiddle)
                    fault = 0;
                else
                    steps.push_back(Beep);
                if (fate >= 4) break;
            } else if ((fault == 'd' || fault == 'm') && pastMiddle) {
                if (fault == 'd') late.push_back(late.back());
                if (fault == 'm') late.pop_back();
                fault = 0;
            }
            readEchoes(random() % 3);
        }
    }
    readEchoes(0);
    return steps;
}

struct LongCase {
    const char* name;
    char fault;
    unsigned seed;
    uint64_t unheard; // where the decision is the same made as the run goes and at its end
};

void PrintTo(const LongCase& c, std::ostream* os) {
    *os << c.name;
}

class LongTrailTest : public ::testing::TestWithParam<LongCase> {};

// The ledger lets go of what it has decided as the run goes: its figures are those of a ledger
// that keeps the whole run and decides it at the end, and what it holds stays small however long
// the run. A fault that no embedding fits is still caught after it has let go.
TEST_P(LongTrailTest, LettingGoAsItGoesDecidesAsTheEndWouldInBoundedMemory) {
    const LongCase& c = GetParam();
    constexpr int Events = 20000;
    const std::vector<Step> steps = LongTrail(c.seed, Events, c.fault);
    TransferLedger whole(0);
    Replay(whole, steps, true);
    const EchoFigures& w = whole.Figures();
    EXPECT_GE(whole.MostRecordsHeld(), static_cast<size_t>(Events));
    // As the soak runs it, and letting go at every chance.
    for (size_t compactAfter : {size_t{256}, size_t{1}}) {
        SCOPED_TRACE(compactAfter);
        TransferLedger ledger(compactAfter);
        Replay(ledger, steps, true);
        const EchoFigures& f = ledger.Figures();
        EXPECT_EQ(f.sent, static_cast<uint64_t>(Events));
        EXPECT_EQ(f.sent, f.delivered + f.lost);
        EXPECT_LT(ledger.MostRecordsHeld(), 2000u);
        if (c.fault == 'd' || c.fault == 'm') {
            EXPECT_FALSE(w.Holds());
            EXPECT_FALSE(f.Holds());
            EXPECT_GT(f.duplicates + f.outOfOrder + ledger.Unheard(), 0u);
            continue;
        }
        EXPECT_GT(f.lostAccounted, 0u);
        EXPECT_GT(f.lostAtUnit, 0u);
        EXPECT_EQ(ledger.Unheard(), c.unheard);
        EXPECT_EQ(f.Holds(), c.unheard == 0);
        EXPECT_EQ(f.delivered, w.delivered);
        EXPECT_EQ(f.lost, w.lost);
        EXPECT_EQ(f.lostAccounted, w.lostAccounted);
        EXPECT_EQ(f.lostAtUnit, w.lostAtUnit);
        EXPECT_EQ(f.duplicates, w.duplicates);
        EXPECT_EQ(f.outOfOrder, w.outOfOrder);
        EXPECT_EQ(ledger.Unheard(), whole.Unheard());
        EXPECT_EQ(ledger.UnheardLosses(), whole.UnheardLosses());
        EXPECT_EQ(ledger.StillAtStation(), whole.StillAtStation());
    }
}

const LongCase LongCases[] = {
    {"EveryLossHeard", 0, 1, 0}, {"EveryLossHeardAnotherDraw", 0, 2, 0},   {"ALossNobodyHeard", 'b', 3, 1},
    {"AnEchoTwice", 'd', 4, 0},  {"AnAcknowledgedEchoMissing", 'm', 5, 0},
};

INSTANTIATE_TEST_SUITE_P(Runs, LongTrailTest, ::testing::ValuesIn(LongCases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
