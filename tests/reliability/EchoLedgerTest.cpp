// The soak's accounting must catch what it is there to catch: a second delivery, a delivery out
// of order, an event lost at the station without a beep the operator heard, and one lost at the
// unit without the unit saying so.
#include "EchoLedger.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {
struct Step {
    char kind; // 's' sent, 'r' its report reached the station, 'e' echoed, 'b' a beep, 'g' the unit
               // gave a report up
    std::string text;
};

struct LedgerCase {
    const char* name;
    std::vector<Step> steps;
    EchoFigures expected;
    bool holds;
};

EchoFigures Replay(const std::vector<Step>& steps) {
    EchoLedger ledger;
    uint64_t beeps = 0;
    for (const Step& s : steps) {
        if (s.kind == 's') ledger.Sent(s.text, beeps);
        if (s.kind == 'e') ledger.Echoed(s.text, beeps);
        if (s.kind == 'b') ++beeps;
        if (s.kind == 'r') ledger.ReachedStation(s.text);
        if (s.kind == 'g') ledger.GaveUpAtUnit();
    }
    ledger.Finish(beeps);
    return ledger.Figures();
}

EchoFigures Figures(uint64_t sent, uint64_t delivered, uint64_t duplicates, uint64_t outOfOrder,
                    uint64_t lost, uint64_t accounted, uint64_t atUnit = 0, uint64_t givenUp = 0) {
    return {sent, delivered, duplicates, outOfOrder, lost, accounted, atUnit, givenUp};
}

const std::string R = "      "; // every release echoes the same text

const LedgerCase Cases[] = {
    {"InOrder", {{'s', "HOOK"}, {'s', R}, {'e', "HOOK"}, {'e', R}}, Figures(2, 2, 0, 0, 0, 0), true},
    {"SecondDelivery",
     {{'s', "HOOK"}, {'s', R}, {'e', "HOOK"}, {'e', R}, {'s', "KEY UP"}, {'e', R}, {'e', "KEY UP"}},
     Figures(3, 3, 1, 0, 0, 0),
     false},
    {"OutOfOrder",
     {{'s', "HOOK"}, {'s', R}, {'s', "KEY UP"}, {'e', "KEY UP"}, {'e', "HOOK"}},
     Figures(3, 1, 0, 1, 2, 0, 2),
     false},
    {"LostInAReset",
     {{'s', "HOOK"}, {'s', R}, {'r', "HOOK"}, {'r', R}, {'b', ""}, {'s', "KEY UP"}, {'e', "KEY UP"}},
     Figures(3, 1, 0, 0, 2, 2),
     true},
    {"LostPressBeforeItsReleaseInAReset",
     {{'s', "HOOK"},
      {'s', R},
      {'e', "HOOK"},
      {'e', R},
      {'s', "KEY UP"},
      {'s', R},
      {'r', "KEY UP"},
      {'b', ""},
      {'e', R}},
     Figures(4, 3, 0, 0, 1, 1),
     true},
    {"LostAtTheStationWithoutABeep",
     {{'s', "HOOK"}, {'s', R}, {'s', "KEY UP"}, {'r', "HOOK"}, {'r', R}, {'r', "KEY UP"}, {'e', "KEY UP"}},
     Figures(3, 1, 0, 0, 2, 0),
     false},
    {"NeverEchoed", {{'s', "HOOK"}, {'r', "HOOK"}}, Figures(1, 0, 0, 0, 1, 0), false},
    {"GivenUpByTheUnit",
     {{'s', "HOOK"}, {'s', "KEY UP"}, {'g', ""}, {'r', "KEY UP"}, {'e', "KEY UP"}},
     Figures(2, 1, 0, 0, 1, 0, 1, 1),
     true},
    {"NeverReachedTheStationAndTheUnitSaidNothing",
     {{'s', "HOOK"}, {'s', "KEY UP"}, {'r', "KEY UP"}, {'e', "KEY UP"}},
     Figures(2, 1, 0, 0, 1, 0, 1, 0),
     false},
    {"GivenUpButDeliveredAllTheSame",
     {{'s', "HOOK"}, {'r', "HOOK"}, {'g', ""}, {'e', "HOOK"}, {'s', "KEY UP"}, {'e', "KEY UP"}},
     Figures(2, 2, 0, 0, 0, 0, 0, 1),
     true},
    // Releases all echo the same text: the release given up is the one the station skipped, not
    // the first one still waiting for its echo. Here the first release reached the station, the
    // second did not, and the first release's own echo was lost in a reset.
    {"ReleaseGivenUpIsTheOneTheStationSkipped",
     {{'s', "HOOK"},
      {'s', R},
      {'s', "KEY UP"},
      {'s', R},
      {'s', "KEY DN"},
      {'r', "HOOK"},
      {'r', R},
      {'r', "KEY UP"},
      {'g', ""},
      {'r', "KEY DN"},
      {'e', "HOOK"},
      {'b', ""},
      {'e', "KEY UP"},
      {'e', "KEY DN"}},
     Figures(5, 3, 0, 0, 2, 1, 1, 1),
     true},
};

void PrintTo(const LedgerCase& c, std::ostream* os) {
    *os << c.name;
}

class EchoLedgerTest : public ::testing::TestWithParam<LedgerCase> {};

TEST_P(EchoLedgerTest, CountsAndRule) {
    const LedgerCase& c = GetParam();
    const EchoFigures f = Replay(c.steps);
    EXPECT_EQ(f.sent, c.expected.sent);
    EXPECT_EQ(f.delivered, c.expected.delivered);
    EXPECT_EQ(f.duplicates, c.expected.duplicates);
    EXPECT_EQ(f.outOfOrder, c.expected.outOfOrder);
    EXPECT_EQ(f.lost, c.expected.lost);
    EXPECT_EQ(f.lostAccounted, c.expected.lostAccounted);
    EXPECT_EQ(f.lostAtUnit, c.expected.lostAtUnit);
    EXPECT_EQ(f.givenUpByUnit, c.expected.givenUpByUnit);
    EXPECT_EQ(f.Holds(), c.holds);
}

INSTANTIATE_TEST_SUITE_P(Cases, EchoLedgerTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
