// The station against the simulator under faults: a short key soak over a lossy line, and the
// cable pulled out mid-test. The long runs and their figures come from tools/soak (velmar-soak).
#include "FaultRuns.h"
#include "KeySoak.h"

#include <gtest/gtest.h>

namespace {
TEST(FaultSoak, ShortRunOverALossyLineDeliversEveryEchoOnceAndInOrder) {
    KeySoakOptions options;
    options.events = 150;
    options.drop = 0.05;
    options.corrupt = 0.01;
    options.dupAck = 0.05;
    options.seed = 3;
    const KeySoakResult r = RunKeySoak(options);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.echoes.sent, options.events);
    EXPECT_EQ(r.echoes.duplicates, 0u);
    EXPECT_EQ(r.echoes.outOfOrder, 0u);
    EXPECT_EQ(r.echoes.lost, r.echoes.lostAccounted + r.echoes.lostAtUnit);
    EXPECT_EQ(r.echoes.delivered + r.echoes.lost, r.echoes.sent);
    EXPECT_EQ(r.beeps, r.fullLinkResets + r.lostNotices);
    EXPECT_EQ(r.lostNotices, r.transfersLost);
}

// The unit starting the link set-up anew instead of acknowledging some station transfers: the
// station gives each of them up and tells the operator, with a beep, and the soak's rule holds.
TEST(FaultSoak, TransfersGivenUpWhenTheUnitStartsTheSetUpAgainAreEachTold) {
    KeySoakOptions options;
    options.events = 150;
    options.drop = 0.02;
    options.corrupt = 0.0;
    options.restart = 0.05;
    options.seed = 4;
    const KeySoakResult r = RunKeySoak(options);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.echoes.sent, options.events);
    EXPECT_GT(r.transfersLost, 0u);
    EXPECT_GT(r.echoes.lostAccounted, 0u);
    EXPECT_TRUE(r.Holds()) << r.transfersLost << " transfers lost, " << r.lostNotices << " told, " << r.beeps
                           << " beeps, " << r.unheard << " losses not heard";
}

TEST(FaultSoak, PulledCableClosesThePortTellsTheOperatorOnceAndStartRecovers) {
    const PulledCableResult r = RunPulledCable(1000);
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.portClosed);
    EXPECT_EQ(r.notices, 1u);
    EXPECT_EQ(r.messageBoxes, 1u);
    // One line for the closed port, none repeated while the device stays gone.
    EXPECT_LE(r.warnings, 1u);
    EXPECT_TRUE(r.linkBack);
    EXPECT_TRUE(r.keyAfter);
    RecordProperty("cpu_percent_after_pull", std::to_string(r.cpuPercent));
}
} // namespace
