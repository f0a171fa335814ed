/*
 * Checks the two exchanges that run on top of the link, reading memory and sending blocks: how
 * they wait for credit, finish or are abandoned. A read sends 67, waits for 7A, sends 6E with
 * address and length, then takes 81 replies up to the last number; the block sender puts out one
 * 70 message per acknowledgement. The tests feed unit frames through the link, except the block
 * counter test, which fills MsgRxBuffer and calls MsgDispatch itself.
 */
#include "LinkTestSupport.h"
#include "messages/Com_rwe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Frames = std::vector<std::string>;

// The block number sits in the low byte of the index word; the two data bytes stay the same, since
// the number decides when a read ends.
std::string DataBlockReply(int number) {
    return "00 81 00 " + HexString({static_cast<uint8_t>(number)}) + " 00 02 AA 55";
}

class MemoryExchange : public ::testing::Test {
  protected:
    // The unit's next transfer carrying message; the station acknowledges it.
    void UnitSends(const std::string& message) {
        // Counting up here keeps the unit's numbers in step with NextRecvSeq, which also begins at
        // 1; a number used twice would be taken for a repeat.
        link.FeedMessage("04 " + HexString({unitSeq++}) + " 01 00 " + message);
    }
    // Transfers the station sent, by their message bytes.
    Frames SentMessages() {
        Frames out;
        // The prefix "L 04 01 01 00 " is 14 characters long, so the cut removes the link header
        // whatever its number.
        for (const std::string& f : link.Sent())
            if (f.rfind("L 04 ", 0) == 0) out.push_back(f.substr(14));
        return out;
    }

    LinkFixture link;
    decltype(link.jig)& jig = link.jig;
    uint8_t unitSeq = 1;
};

TEST_F(MemoryExchange, ReadRunsFromStartToIdleAfterTheReplyNumbered8) {
    link.Establish(1);
    RweStartRead(jig, 384, 1024);
    EXPECT_EQ(SentMessages(), Frames{"00 67 00 00 00 00"});
    EXPECT_EQ(jig.ComRwe.ExchangeState, RweAwaitAccept);
    link.FeedMessage("02 02 01 00");
    UnitSends("00 7A 00 00 00 00");
    EXPECT_EQ(SentMessages(), Frames{"00 6E 00 00 00 04 01 80 04 00"});
    EXPECT_EQ(jig.ComRwe.ExchangeState, RweReceiving);
    // 1024 bytes are eight blocks of 128, yet the read ends at the reply numbered 8, not 7, so
    // nine replies are fed. With the acceptance that makes ten transfers, hence NextRecvSeq 11.
    for (int block = 0; block <= 8; ++block) {
        EXPECT_EQ(jig.ComRwe.ExchangeState, RweReceiving) << block;
        UnitSends(DataBlockReply(block));
    }
    EXPECT_EQ(jig.ComRwe.ExchangeState, RweIdle);
    EXPECT_EQ(jig.ComLvl1.NextRecvSeq, 11);
}

TEST_F(MemoryExchange, ReadWaitsForCreditAtEachOfItsTwoMessages) {
    link.EstablishWithoutCredit();
    link.Sent();
    RweStartRead(jig, 384, 1024);
    // The read start is not parked in the queue; RweWaitingForCredit remembers the pending step
    // until credit comes.
    EXPECT_TRUE(MsgQueueEmpty(jig));
    EXPECT_EQ(jig.ComRwe.RweWaitingForCredit, 1);
    link.FeedMessage("02 01 01 00");
    EXPECT_EQ(SentMessages(), Frames{"00 67 00 00 00 00"});
    EXPECT_EQ(jig.ComRwe.RweWaitingForCredit, 0);
    // The acceptance arrives before the read start is acknowledged: no credit yet.
    UnitSends("00 7A 00 00 00 00");
    EXPECT_TRUE(SentMessages().empty());
    EXPECT_EQ(jig.ComRwe.RweWaitingForCredit, 1);
    link.FeedMessage("02 02 01 00");
    EXPECT_EQ(SentMessages(), Frames{"00 6E 00 00 00 04 01 80 04 00"});
    EXPECT_EQ(jig.ComRwe.ExchangeState, RweReceiving);
}

TEST_F(MemoryExchange, AcceptanceWithAnIndexWordDoesNotAdvance) {
    link.Establish(1);
    RweStartRead(jig, 384, 1024);
    link.FeedMessage("02 02 01 00");
    link.Sent();
    // Both messages carry 1 in the index word: 7A counts as an acceptance with index 0, and a data
    // block cannot stand in for it.
    UnitSends("00 7A 00 01 00 00");
    UnitSends("00 81 00 01 00 00");
    EXPECT_EQ(jig.ComRwe.ExchangeState, RweAwaitAccept);
    EXPECT_TRUE(SentMessages().empty());
}

struct CountCase {
    int length;
    std::vector<int> replies;
    bool idle;
};

TEST_F(MemoryExchange, BlockCounterAgainstTheExpectedCount) {
    // A read ends at the reply whose number equals the length divided by 128, rounded up: 128
    // gives 1, 129 gives 2, 1024 gives 8. The count of replies does not decide it: eight of them,
    // 0 to 7, leave the 1024-byte read open.
    const CountCase cases[] = {
        {0, {0, 0, 1}, true},       {1, {1}, true},      {128, {0, 1}, true},
        {129, {1}, false},          {129, {1, 2}, true}, {1024, {0, 1, 2, 3, 4, 5, 6, 7}, false},
        {128, {5, 6, 7, 8}, false}, // already past the count: never completes
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.length);
        jig.ComRwe = TComRweState{};
        jig.ComLvl1.SendCredit = 1; // the port is closed: the messages stay queued
        RweStartRead(jig, 0, c.length);
        jig.ComLvl2.MsgRxBuffer[0] = 10;
        const std::vector<uint8_t> accepted = Hex("00 7A 00 00 00 00");
        std::copy(accepted.begin(), accepted.end(), &jig.ComLvl2.MsgRxBuffer[5]);
        MsgDispatch(jig);
        ASSERT_EQ(jig.ComRwe.ExchangeState, RweReceiving);
        for (int number : c.replies) {
            const std::vector<uint8_t> reply = Hex(DataBlockReply(number));
            std::copy(reply.begin(), reply.end(), &jig.ComLvl2.MsgRxBuffer[5]);
            MsgDispatch(jig);
        }
        EXPECT_EQ(jig.ComRwe.ExchangeState == RweIdle, c.idle);
    }
}

TEST_F(MemoryExchange, LinkResetAbandonsTheExchangeAndTheQueueNoLongerStalls) {
    link.EstablishWithoutCredit();
    RweStartRead(jig, 384, 1024);
    ASSERT_EQ(jig.ComRwe.RweWaitingForCredit, 1);
    RweAbort(jig);
    EXPECT_EQ(jig.ComRwe.ExchangeState, RweIdle);
    link.Queue("00 A4 00 00 00 01 01");
    link.Sent();
    link.FeedMessage("02 01 01 00"); // credit: the queued message goes, nothing waits for the exchange
    EXPECT_EQ(SentMessages(), Frames{"00 A4 00 00 00 01 01"});

    // The A4 transfer is still unacknowledged, so the new read finds no credit and waits; 11
    // expiries of 300 ms, 3.3 s in all, then bring the reset that must clear it.
    RweStartRead(jig, 384, 1024);
    link.stack.clock.Advance(4000); // the unacknowledged transfer runs out of retries: full reset
    EXPECT_EQ(jig.ComRwe.ExchangeState, RweIdle);
    EXPECT_EQ(jig.ComRwe.RweWaitingForCredit, 0);
}

TEST_F(MemoryExchange, BlockSenderSendsHeaderBlocksAndEndOneMessagePerAcknowledgement) {
    link.Establish(1);
    uint8_t source[2 * BlockSize];
    for (int i = 0; i < 2 * BlockSize; ++i)
        source[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(BlockSendStart(jig, source, 2, 0xBEEF));
    auto blockBytes = [&](int from) {
        return HexString(std::vector<uint8_t>(source + from, source + from + BlockSize));
    };
    const std::string expected[] = {
        "00 70 00 00 00 04 00 02 BE EF",
        "00 70 00 01 00 80 " + blockBytes(0),
        "00 70 00 02 00 80 " + blockBytes(BlockSize),
        "00 70 00 00 00 00",
    };
    // The first round names number 1 and so acknowledges nothing, but it gives the sender its turn
    // for the header. Each later round acknowledges the message before and releases the next.
    for (int i = 0; i < 4; ++i) {
        link.FeedMessage("02 " + HexString({static_cast<uint8_t>(i + 1)}) + " 01 00");
        EXPECT_EQ(SentMessages(), Frames{expected[i]}) << i;
    }
    // The end message is out but not yet acknowledged, so the sender stays active until number 5
    // confirms it.
    EXPECT_EQ(jig.ComRwe.BlockSendActive, 1);
    link.FeedMessage("02 05 01 00");
    EXPECT_EQ(jig.ComRwe.BlockSendActive, 0);
    EXPECT_TRUE(SentMessages().empty());
    EXPECT_FALSE(BlockSendStart(jig, source, BlockSendSourceBlocks + 1, 0));
}

// A message refused by the full queue ends the exchange or the sender, and the operator is told.
TEST_F(MemoryExchange, RefusedMessageStopsTheReadAndTheBlockSenderAndIsTold) {
    // Works in two sizes: the seven-byte messages stop when fewer than 8 places are free, then
    // one-byte messages, two places each with their length, leave at most one.
    auto fillQueue = [this] {
        while (link.Queue("00 A4 00 00 00 01 01")) {
        }
        while (link.Queue("00")) {
        }
    };
    link.Establish(1);
    fillQueue();
    RweStartRead(jig, 384, 1024);
    EXPECT_EQ(jig.ComRwe.ExchangeState, RweIdle);
    EXPECT_EQ(jig.ComRwe.RweWaitingForCredit, 0);

    MsgQueueClear(jig);
    uint8_t source[BlockSize] = {};
    ASSERT_TRUE(BlockSendStart(jig, source, 1, 0));
    fillQueue();
    LinkStep(jig); // the first queued message goes out
    // The message just sent freed 8 places; they are filled again so that the sender meets a full
    // queue when the acknowledgement comes.
    fillQueue();
    link.FeedMessage("02 02 01 00");
    EXPECT_EQ(jig.ComRwe.BlockSendActive, 0);
    EXPECT_EQ(jig.ComRwe.StoppedByFullQueue, 2u);
    EXPECT_EQ(link.calls.lost, (std::vector<std::string>{RweReadRefusedText, BlockSendRefusedText}));
}

} // namespace
