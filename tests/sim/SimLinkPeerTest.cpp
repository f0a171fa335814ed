// The unit's side of the long-frame link, driven frame by frame with the time given by hand.
#include "sim/LinkPeer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace unitsim;

namespace {

Bytes Hex(const std::string& text) {
    return ParseHex(text).value();
}

// Keeps each callback as text, so a failed comparison prints readable frames. Frames and up/down
// events go to separate lists, so their order relative to each other is not recorded.
struct Recorder : PeerEvents {
    void Send(const Bytes& m) override { sent.push_back(HexString(m)); }
    void Deliver(const Bytes& m) override { delivered.push_back(HexString(m)); }
    void LinkUp() override { events.push_back("up"); }
    void LinkDown() override { events.push_back("down"); }
    // Empties the list as it returns it, so each check sees only what was sent since the previous
    // take. Frames left untaken turn up in the next comparison.
    std::vector<std::string> TakeSent() { return std::exchange(sent, {}); }
    std::vector<std::string> sent, delivered, events;
};

class SimLinkPeer : public testing::Test {
  protected:
    void From(const std::string& frame) {
        const Bytes b = Hex(frame);
        peer.Receive(b.data(), b.size(), now);
    }
    // Moves the fixture's clock as well as ticking the peer, so later From and Queue calls happen
    // at the new time and a following At(now + n) counts on from here.
    void At(uint64_t t) {
        now = t;
        peer.Tick(now);
    }
    // Station request, our request, station's equal request, our acknowledge, then the
    // station's acknowledge granting credit 1.
    void BringUp() {
        // The first request is answered with one of our own, the second matches it and is
        // acknowledged, and the third frame gives the credit without which queued transfers wait.
        // The set-up frames are then dropped, but the "up" event stays recorded. A failed ASSERT
        // here leaves only BringUp, not the calling test.
        From("01 0E 01 01");
        From("01 0E 01 01");
        From("02 01 01 00");
        ASSERT_TRUE(peer.Up());
        rec.TakeSent();
    }

    // Recorder and config must be declared before the peer, because members are initialised in
    // declaration order and the peer is built from both.
    Recorder rec;
    LinkPeerConfig config;
    LinkPeer peer{config, rec};
    uint64_t now = 1000;
};

} // namespace

struct SetupCase {
    const char* name;
    uint8_t p1, p2;
    std::vector<std::pair<const char*, const char*>> exchange; // station frame, our answer ("" none)
};

// The unit answers with the smaller of each side's parameters. In "each lowers one" the station
// offers 14 and 1 and the unit has 10 and 2, so 10 and 1 are agreed. The link must stay down until
// the second station frame of each case has been taken.
TEST(SimLinkSetup, AnswersAndNegotiatesAsTheStationExpects) {
    const SetupCase cases[] = {
        {"equal requests", 14, 1, {{"01 0E 01 01", "01 0E 01 01"}, {"01 0E 01 01", "02 01 01 00"}}},
        {"station acknowledges", 14, 1, {{"01 0E 01 01", "01 0E 01 01"}, {"02 01 01 00", "02 01 01 00"}}},
        {"station smaller", 14, 1, {{"01 0A 01 01", "01 0A 01 01"}, {"01 0A 01 01", "02 01 01 00"}}},
        {"unit smaller", 10, 1, {{"01 0E 01 01", "01 0A 01 01"}, {"01 0A 01 01", "02 01 01 00"}}},
        {"each lowers one", 10, 2, {{"01 0E 01 01", "01 0A 01 01"}, {"01 0A 01 01", "02 01 01 00"}}},
        {"transfer while down",
         14,
         1,
         {{"04 03 01 00 00 A4 00 00 00 01 01", "01 0E 01 01"}, {"02 01 01 00", "02 01 01 00"}}},
        {"acknowledge while down", 14, 1, {{"02 05 01 00", "01 0E 01 01"}, {"01 0E 01 01", "02 01 01 00"}}},
    };
    for (const SetupCase& c : cases) {
        Recorder rec;
        LinkPeerConfig config;
        config.param1 = c.p1;
        config.param2 = c.p2;
        LinkPeer peer(config, rec);
        for (size_t i = 0; i < c.exchange.size(); ++i) {
            EXPECT_FALSE(peer.Up()) << c.name << " step " << i;
            const Bytes frame = Hex(c.exchange[i].first);
            peer.Receive(frame.data(), frame.size(), 0);
            const std::vector<std::string> expected = *c.exchange[i].second
                                                          ? std::vector<std::string>{c.exchange[i].second}
                                                          : std::vector<std::string>{};
            EXPECT_EQ(rec.TakeSent(), expected) << c.name << " step " << i;
        }
        EXPECT_TRUE(peer.Up()) << c.name;
        EXPECT_EQ(rec.events, std::vector<std::string>{"up"}) << c.name;
        // Matters for "transfer while down": the transfer is answered with a set-up request, and
        // its content must not be passed on.
        EXPECT_TRUE(rec.delivered.empty()) << c.name;
    }
}

// The second byte of an acknowledge is the next number expected, so transfer 1 is answered with 02
// 02. A repeat of transfer 1 gets the same answer again, or the station would go on repeating it,
// but it is counted as a duplicate instead of being delivered.
TEST_F(SimLinkPeer, DeliversEachTransferOnceAndAcknowledgesRepeats) {
    BringUp();
    From("04 01 01 00 00 A9 01 01 00 06 66 4B 65 79 20 35 00");
    EXPECT_EQ(rec.TakeSent(), std::vector<std::string>{"02 02 01 00"});
    From("04 01 01 00 00 A9 01 01 00 06 66 4B 65 79 20 35 00"); // the station did not hear us
    EXPECT_EQ(rec.TakeSent(), std::vector<std::string>{"02 02 01 00"});
    From("04 02 01 00 00 A4 00 00 00 01 02");
    EXPECT_EQ(rec.TakeSent(), std::vector<std::string>{"02 03 01 00"});
    EXPECT_EQ(rec.delivered,
              (std::vector<std::string>{"00 A9 01 01 00 06 66 4B 65 79 20 35 00", "00 A4 00 00 00 01 02"}));
    EXPECT_EQ(peer.Counts().duplicates, 1u);
}

TEST_F(SimLinkPeer, TransferFarOutOfSequenceRestartsTheSetup) {
    BringUp();
    // Number 5 comes where 1 is expected. That is no repeat of an earlier transfer, so the peer
    // drops the link and asks for a new set-up without delivering or acknowledging it.
    From("04 05 01 00 00 A4 00 00 00 01 02");
    EXPECT_EQ(rec.TakeSent(), std::vector<std::string>{"01 0E 01 01"});
    EXPECT_EQ(rec.events, (std::vector<std::string>{"up", "down"}));
    EXPECT_TRUE(rec.delivered.empty());
}

TEST_F(SimLinkPeer, NumbersOwnTransfersFromOneAfterEverySetup) {
    BringUp();
    peer.Queue(Hex("00 C1 00 00 00 02 05 00"), now);
    EXPECT_EQ(rec.TakeSent(), std::vector<std::string>{"04 01 01 00 00 C1 00 00 00 02 05 00"});
    peer.Queue(Hex("00 C1 00 00 00 02 05 01"), now); // waits: credit used up, one outstanding
    EXPECT_TRUE(rec.TakeSent().empty());
    // Acknowledging up to 2 settles transfer 1 and grants one more credit, which releases the
    // waiting report at once as number 2.
    From("02 02 01 00");
    EXPECT_EQ(rec.TakeSent(), std::vector<std::string>{"04 02 01 00 00 C1 00 00 00 02 05 01"});
    From("02 03 01 00");

    From("01 0E 01 01"); // the station resets the link
    EXPECT_EQ(rec.TakeSent(), std::vector<std::string>{"01 0E 01 01"});
    EXPECT_FALSE(peer.Up());
    // This acknowledge completes the second set-up and gives credit too, so the next report leaves
    // immediately. It is numbered 1 again, although the last transfer before the reset was 2.
    From("02 01 01 00");
    peer.Queue(Hex("00 3B 00 00 00 01 07"), now);
    EXPECT_EQ(rec.TakeSent(), (std::vector<std::string>{"02 01 01 00", "04 01 01 00 00 3B 00 00 00 01 07"}));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"up", "down", "up"}));
}

TEST_F(SimLinkPeer, SendsNothingUntilTheStationGrantsCredit) {
    From("01 0E 01 01");
    From("01 0E 01 01"); // we acknowledge: up, but no credit from the station yet
    ASSERT_TRUE(peer.Up());
    rec.TakeSent();
    peer.Queue(Hex("00 C1 00 00 00 02 05 00"), now);
    EXPECT_TRUE(rec.TakeSent().empty());
    // The third byte is the credit. With 0 the link stays up but the report keeps waiting; the
    // same acknowledge with 1 releases it.
    From("02 01 00 00"); // credit 0
    EXPECT_TRUE(rec.TakeSent().empty());
    From("02 01 01 00");
    EXPECT_EQ(rec.TakeSent(), std::vector<std::string>{"04 01 01 00 00 C1 00 00 00 02 05 00"});
}

TEST_F(SimLinkPeer, SetsUpAnewWhenTheStationsAcknowledgeIsLost) {
    // The station answers our acknowledge with its own, granting credit; when that one is lost
    // it stays quiet until its 15 s keep-alive, so we ask again rather than sit on our reports.
    From("01 0E 01 01");
    From("01 0E 01 01");
    ASSERT_TRUE(peer.Up());
    rec.TakeSent();
    peer.Queue(Hex("00 B5 00 00 00 03 03 02 03"), now);
    // Nothing may be sent one millisecond before the wait ends, and the request must go out
    // exactly at its end. The second At adds just 1 because the first has already moved now.
    At(now + config.creditWaitMs - 1);
    EXPECT_TRUE(rec.TakeSent().empty());
    At(now + 1);
    EXPECT_EQ(rec.TakeSent(), std::vector<std::string>{"01 0E 01 01"});
    EXPECT_FALSE(peer.Up());
    From("01 0E 01 01"); // the station's request: we acknowledge again
    From("02 01 01 00"); // and this time its acknowledge arrives
    // The report queued before the link went down is kept through the new set-up and leaves as
    // transfer 1 once credit arrives.
    EXPECT_EQ(rec.TakeSent(),
              (std::vector<std::string>{"02 01 01 00", "04 01 01 00 00 B5 00 00 00 03 03 02 03"}));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"up", "down", "up"}));
}

TEST_F(SimLinkPeer, RepeatsAnUnacknowledgedTransferTenTimesThenFails) {
    BringUp();
    peer.Queue(Hex("00 C1 00 00 00 02 05 00"), now);
    const std::string transfer = "04 01 01 00 00 C1 00 00 00 02 05 00";
    EXPECT_EQ(rec.TakeSent(), std::vector<std::string>{transfer});
    // The clock stays 299 ms ahead from here on, but each further step of 300 ms still brings just
    // one repeat. The transfer goes out 11 times in all; the retransmission count leaves out the
    // first. The step after the tenth repeat gives up and asks for a new set-up.
    At(now + 299);
    EXPECT_TRUE(rec.TakeSent().empty());
    for (int repeat = 1; repeat <= 10; ++repeat) {
        At(now + 300);
        EXPECT_EQ(rec.TakeSent(), std::vector<std::string>{transfer}) << "repeat " << repeat;
    }
    At(now + 300);
    EXPECT_EQ(rec.TakeSent(), std::vector<std::string>{"01 0E 01 01"});
    EXPECT_EQ(rec.events, (std::vector<std::string>{"up", "down"}));
    EXPECT_EQ(peer.Counts().retransmissions, 10u);
}

TEST_F(SimLinkPeer, AcknowledgeOutsideTheWindowFailsTheLink) {
    BringUp();
    peer.Queue(Hex("00 C1 00 00 00 02 05 00"), now);
    rec.TakeSent();
    // Acknowledge 1 would mean transfer 1 is still awaited and 2 that it has arrived; 5 names
    // transfers that were never sent.
    From("02 05 01 00"); // only 1 and 2 are in the window
    EXPECT_EQ(rec.TakeSent(), std::vector<std::string>{"01 0E 01 01"});
    EXPECT_FALSE(peer.Up());
}

TEST_F(SimLinkPeer, KeepsTheLinkAliveAndNoticesASilentStation) {
    BringUp();
    const uint64_t start = now;
    At(start + config.keepAliveMs - 1);
    EXPECT_TRUE(rec.TakeSent().empty());
    At(start + config.keepAliveMs);
    // The keep-alive is a plain acknowledge. It still names 1 as the next number, since the
    // station has sent no transfer.
    EXPECT_EQ(rec.TakeSent(), std::vector<std::string>{"02 01 01 00"});
    // Ticks on in steps of a second without any station frame. The keep-alives the peer sends
    // itself must not put off the supervision timeout, which runs from the last frame heard.
    for (uint64_t t = start + config.keepAliveMs; t < start + config.supervisionMs - 1; t += 1000)
        At(t);
    EXPECT_TRUE(peer.Up());
    rec.TakeSent();
    At(start + config.supervisionMs);
    EXPECT_FALSE(peer.Up());
    EXPECT_EQ(rec.events, (std::vector<std::string>{"up", "down"}));
    EXPECT_TRUE(rec.TakeSent().empty()); // waits quietly for the station's next request
}

// Runs past 255 so that both counters wrap: transfer 255 is acknowledged with 00, 256 carries
// number 0 and 257 carries 1 again. A peer that took the reused numbers for repeats would deliver
// fewer than 300.
TEST_F(SimLinkPeer, SequenceNumbersWrapInBothDirections) {
    BringUp();
    for (int i = 1; i <= 300; ++i) {
        const uint8_t seq = static_cast<uint8_t>(i);
        const Bytes transfer = {
            0x04, seq, 0x01, 0x00, 0x00, 0xA4, 0x00, 0x00, 0x00, 0x01, static_cast<uint8_t>(i)};
        peer.Receive(transfer.data(), transfer.size(), now);
        const Bytes ack = {0x02, static_cast<uint8_t>(seq + 1), 0x01, 0x00};
        ASSERT_EQ(rec.TakeSent(), std::vector<std::string>{HexString(ack)}) << i;

        peer.Queue(Hex("00 3B 00 00 00 01 07"), now);
        const std::vector<std::string> sent = rec.TakeSent();
        ASSERT_EQ(sent.size(), 1u) << i;
        // The first five characters are the first two bytes with the space between them: the frame
        // type and the transfer number.
        EXPECT_EQ(sent[0].substr(0, 5), HexString(Bytes{0x04, seq})) << i;
        const Bytes stationAck = {0x02, static_cast<uint8_t>(seq + 1), 0x01, 0x00};
        // Settles the peer's transfer and renews its credit; without it the next round's report
        // would stay queued.
        peer.Receive(stationAck.data(), stationAck.size(), now);
    }
    EXPECT_EQ(rec.delivered.size(), 300u);
    EXPECT_TRUE(peer.Up());
}

TEST_F(SimLinkPeer, RepeatsItsRequestWhileSettingUpUntilAnswered) {
    // Our request to set up anew is lost and the station, taking the link as up, sends none.
    BringUp();
    // A request on a link that is up takes it down, and the peer's own request goes out in reply.
    // That reply is the one treated as lost here.
    From("01 0E 01 01");
    ASSERT_EQ(rec.TakeSent(), std::vector<std::string>{"01 0E 01 01"});
    const uint64_t sentAt = now;
    At(sentAt + config.setupRepeatMs - 1);
    EXPECT_TRUE(rec.TakeSent().empty());
    At(sentAt + config.setupRepeatMs);
    EXPECT_EQ(rec.TakeSent(), std::vector<std::string>{"01 0E 01 01"});
    At(sentAt + 2 * config.setupRepeatMs);
    EXPECT_EQ(rec.TakeSent(), std::vector<std::string>{"01 0E 01 01"});
    From("01 0E 01 01"); // answered at last
    EXPECT_TRUE(peer.Up());
    rec.TakeSent();
    // Another full interval after the link came up: the repeat timer must have stopped with the
    // set-up.
    At(sentAt + 3 * config.setupRepeatMs);
    EXPECT_TRUE(rec.TakeSent().empty());
}
