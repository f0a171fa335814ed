/*
 * Checks the layer between the link and the decoders: the ring of messages waiting to be sent, the
 * routing of received ones by type code, and the step taken when the link is ready to send. The
 * routing tests lay a transfer into MsgRxBuffer and call MsgDispatch. That buffer holds a length
 * at byte 0, the link header at 1 to 4 and the message from 5 on, while a queued message has just
 * its own length in front.
 */
#include "LinkTestSupport.h"
#include "decoders/SelectedModel.h"
#include "messages/Com_lvl2.h"
#include "messages/Com_rwe.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Gives the form MsgQueuePut takes: the length n, then n bytes counting up from first + 1 and
// wrapping at 256. n may be at most 255, the most a length byte holds.
std::vector<uint8_t> MessageOf(int n, uint8_t first) {
    std::vector<uint8_t> m(static_cast<size_t>(n) + 1);
    m[0] = static_cast<uint8_t>(n);
    for (int i = 1; i <= n; ++i)
        m[static_cast<size_t>(i)] = static_cast<uint8_t>(first + i);
    return m;
}

// 256 bytes hold the longest message with its length byte. An empty result means an empty queue,
// since even a message of length 0 would give one byte.
std::vector<uint8_t> Take(TDecoderJig& jig) {
    uint8_t out[256];
    if (!MsgQueueTake(jig, out)) return {};
    return std::vector<uint8_t>(out, out + out[0] + 1);
}

// MsgRxBuffer as the link leaves it after copying a link transfer carrying message.
void PlaceTransfer(TDecoderJig& jig, const std::string& message) {
    const std::vector<uint8_t> m = Hex(message);
    uint8_t* rx = jig.ComLvl2.MsgRxBuffer;
    // The length includes the four header bytes, so a message of 7 bytes gives 11. Bytes behind
    // the message keep their old content, which the routing test relies on.
    rx[0] = static_cast<uint8_t>(m.size() + 4);
    rx[1] = 0x04;
    rx[2] = 0x01;
    rx[3] = 0x01;
    rx[4] = 0x00;
    for (size_t i = 0; i < m.size(); ++i)
        rx[5 + i] = m[i];
}

class MessageLayer : public ::testing::Test {
  protected:
    LinkFixture link;
    decltype(link.jig)& jig = link.jig;
};

TEST_F(MessageLayer, MessageAcrossTheEndOfTheRingComesBackUnchanged) {
    // The ring has 1024 places and 1023 is the last: the length byte goes there, the five data
    // bytes go to places 0 to 4, and writePos ends at 5.
    jig.ComLvl2.MsgTxQueue.readPos = 1023;
    jig.ComLvl2.MsgTxQueue.writePos = 1023;
    const std::vector<uint8_t> m = MessageOf(5, 0x40);
    ASSERT_TRUE(MsgQueuePut(jig, m.data()));
    EXPECT_EQ(jig.ComLvl2.MsgTxQueue.buffer[1023], 5);
    EXPECT_EQ(jig.ComLvl2.MsgTxQueue.writePos, 5);
    EXPECT_EQ(Take(jig), m);
    EXPECT_EQ(jig.ComLvl2.MsgTxQueue.readPos, jig.ComLvl2.MsgTxQueue.writePos);
    EXPECT_TRUE(MsgQueueEmpty(jig));
    EXPECT_TRUE(Take(jig).empty());
}

TEST_F(MessageLayer, MessageThatDoesNotFitIsRefusedWholeAndTheOthersSurvive) {
    std::vector<std::vector<uint8_t>> queued;
    for (int i = 0; i < 3; ++i) {
        queued.push_back(MessageOf(255, static_cast<uint8_t>(i * 16)));
        ASSERT_TRUE(MsgQueuePut(jig, queued.back().data()));
    }
    // 768 bytes wait; 255 more fit, since equal positions mean empty.
    EXPECT_FALSE(MsgQueuePut(jig, MessageOf(255, 0x99).data()));
    EXPECT_EQ(jig.ComLvl2.Stats.QueueFullRefused, 1u);
    // With its length a 255-byte message needs 256 places, one more than are left. 254 bytes and
    // their length fit exactly, after which even an empty message, a lone length byte, is refused.
    queued.push_back(MessageOf(254, 0x77));
    ASSERT_TRUE(MsgQueuePut(jig, queued.back().data()));
    EXPECT_EQ(MsgQueueFree(jig), 0);
    EXPECT_FALSE(MsgQueuePut(jig, MessageOf(0, 0).data()));
    EXPECT_EQ(jig.ComLvl2.Stats.QueueFullRefused, 2u);
    for (const auto& m : queued)
        EXPECT_EQ(Take(jig), m);
    EXPECT_TRUE(MsgQueueEmpty(jig));
}

TEST_F(MessageLayer, ClearDiscardsEverythingWaiting) {
    MsgQueuePut(jig, MessageOf(10, 1).data());
    MsgQueuePut(jig, MessageOf(20, 2).data());
    MsgQueueClear(jig);
    EXPECT_TRUE(Take(jig).empty());
    // The two messages took 11 + 21 places, so writePos stood at 32 before the clearing.
    EXPECT_EQ(jig.ComLvl2.MsgTxQueue.readPos, 0);
    EXPECT_EQ(jig.ComLvl2.MsgTxQueue.writePos, 0);
    for (uint8_t b : jig.ComLvl2.MsgTxQueue.buffer)
        ASSERT_EQ(b, 0);
}

// offset is the place in MsgRxBuffer where the decoder's bytes begin: 11 is past the 5 link bytes
// and the 6 of the message header, while ReadResult starts at 6, on the type code itself.
struct RouteCase {
    int32_t model;
    const char* message; // the message bytes after the link header
    const char* decoder; // nullptr: no decoder runs
    int offset;
    const char* bytes;
};

TEST_F(MessageLayer, DispatchRoutesByTypeCode) {
    const RouteCase cases[] = {
        {ModelLarch, "00 3B 00 00 00 01 80", "Volume", 11, "80"},
        {ModelNone, "00 B5 00 00 00 03 03 02 05", "Identity", 11, "03 02 05"},
        {ModelLarch, "00 B8 00 20 00 02 4F 4B", "ReadResult", 6, "B8 00 20 00 02 4F 4B"},
        // Key reports go to the decoders whatever the model: they know whose keys they are.
        {ModelBirch, "00 C1 00 00 00 02 05 00", "Key", 11, "05 00"},
        {ModelLarch, "00 C1 00 00 00 02 07 00", "Key", 11, "07 00"},
        {ModelNone, "00 C1 00 00 00 02 06 01", "Key", 11, "06 01"},
        {ModelLarch, "00 3C 00 00 00 01 80", nullptr, 0, ""},
        // Too short to hold a type code: the stale 193 left at byte 6 must not be routed.
        {ModelLarch, "00", nullptr, 0, ""},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.message);
        link.calls.decoderCalls.clear();
        SetSelectedModel(jig, c.model);
        // The key report goes in first so that its type code C1, which is 193, still lies at byte
        // 6 when the one-byte message overwrites byte 5 alone.
        PlaceTransfer(jig, "00 C1 00 00 00 02 05 00");
        PlaceTransfer(jig, c.message);
        MsgDispatch(jig);
        if (!c.decoder) {
            EXPECT_TRUE(link.calls.decoderCalls.empty());
            continue;
        }
        ASSERT_EQ(link.calls.decoderCalls.size(), 1u);
        EXPECT_EQ(link.calls.decoderCalls[0].name, c.decoder);
        EXPECT_EQ(link.calls.decoderCalls[0].offset, c.offset);
        EXPECT_EQ(HexString(link.calls.decoderCalls[0].bytes), c.bytes);
    }
    // One for the whole loop: the one-byte message has no type code, while 3C has one that leads
    // to no decoder.
    EXPECT_EQ(jig.ComLvl2.Stats.MessagesWithoutType, 1u);
}

TEST_F(MessageLayer, LinkResetNoticeBeepsStopsTheExchangeAndRunsNoDecoder) {
    SetSelectedModel(jig, ModelLarch);
    PlaceTransfer(jig, "00 C1 00 00 00 02 05 00");
    jig.ComRwe.ExchangeKind = RweKindMemoryRead;
    jig.ComRwe.ExchangeState = RweAwaitAccept;
    jig.ComRwe.RweWaitingForCredit = 1;
    // Length 1 with the value 255 is the notice of a reset; the key report still lying behind it
    // must not be taken for a new message.
    jig.ComLvl2.MsgRxBuffer[0] = 1;
    jig.ComLvl2.MsgRxBuffer[1] = 255;
    MsgDispatch(jig);
    EXPECT_EQ(link.calls.beeps, 1);
    EXPECT_EQ(jig.ComLvl2.MsgRxBuffer[0], 0);
    EXPECT_EQ(jig.ComRwe.ExchangeState, RweIdle);
    EXPECT_EQ(jig.ComRwe.RweWaitingForCredit, 0);
    EXPECT_TRUE(link.calls.decoderCalls.empty());
}

TEST_F(MessageLayer, TxReadyWithNothingWaitingRunsOneLinkStep) {
    // Credit 5 would pay for both messages, but one transfer in flight is the limit, so the second
    // stays queued.
    link.Establish(5);
    link.Queue("00 A4 00 00 00 01 01");
    link.Queue("00 A4 00 00 00 01 02");
    MsgTxReady(jig);
    EXPECT_EQ(link.Sent(), std::vector<std::string>{"L 04 01 01 00 00 A4 00 00 00 01 01"});
    EXPECT_FALSE(MsgQueueEmpty(jig));
}

} // namespace
