/*
 * Checks the receiving side of the serial line: bytes fed to the fake port are searched for
 * frames, good frames go into a ring as a count and their bytes, and the drain hands them one by
 * one to the jig's frame handler. The tests put a recording handler in place of the link, so they
 * see exactly what would have reached it. Damaged, overlong and surplus frames are followed
 * through the counters instead. The port has to be open before anything is fed.
 */
#include "StackFixture.h"
#include "comms/COM_LVL00.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Frames handed to the link, as the drain left them in CurrentFrame.
std::vector<std::vector<uint8_t>> handled;
// Copies the frame out, as CurrentFrame is one buffer for all frames. Its first byte is the count,
// so 02 0A B5 is recorded as 0A B5.
void RecordFrame(TLinkJig& jig) {
    const uint8_t* f = jig.ComLvl00.CurrentFrame;
    handled.emplace_back(f + 1, f + 1 + f[0]);
}

class FrameReceiver : public ::testing::Test {
  protected:
    FrameReceiver() {
        // The record is a global that outlives a test, so frames of the previous one have to go
        // first.
        handled.clear();
        jig.ComLvl00.FrameHandler = &RecordFrame;
        stack.port->Open();
    }
    // Relies on the long format being in force, as it is in a new jig; it does not select it.
    void FeedLong(const std::vector<uint8_t>& bytes) { stack.port->Feed(bytes); }
    // Leaves the jig in the head format afterwards, so a test should not go on to FeedLong without
    // switching back.
    void FeedHead(const std::vector<uint8_t>& bytes) {
        SelectFrameFormat(jig, FrameFormat::Head);
        stack.port->Feed(bytes);
    }
    StackFixture stack;
    decltype(stack.jig)& jig = stack.jig;
};

// Builds the frame apart from SendLongFrame, so that a fault in the sender cannot hide the same
// one in the receiver. Only FrameCheck is shared.
std::vector<uint8_t> LongFrame(const std::vector<uint8_t>& message) {
    std::vector<uint8_t> line = {SYN, DLE, STX};
    // Kept apart from the line bytes because the check runs over the undoubled message and the
    // trailer: for 00 10 it covers 00 10 10 03, while the line carries 00 10 10 10 03.
    std::vector<uint8_t> checked = message;
    for (uint8_t b : message) {
        line.push_back(b);
        if (b == DLE) line.push_back(DLE);
    }
    checked.push_back(DLE);
    checked.push_back(ETX);
    const uint16_t check = FrameCheck(checked.data(), static_cast<int>(checked.size()));
    line.push_back(DLE);
    line.push_back(ETX);
    line.push_back(static_cast<uint8_t>(check & 0xFF));
    line.push_back(static_cast<uint8_t>(check >> 8));
    return line;
}

TEST_F(FrameReceiver, GoodLongFramesBecomeEntriesTracedAndHandledInOrder) {
    // Both frames arrive in one feed, so the second has to be found right behind the check bytes
    // of the first.
    std::vector<uint8_t> both = Hex("16 10 02 04 01 01 00 10 10 10 03 D1 2A");
    const std::vector<uint8_t> second = LongFrame(Hex("02 01 01 00"));
    both.insert(both.end(), second.begin(), second.end());
    FeedLong(both);
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(HexString(handled[0]), "04 01 01 00 10");
    EXPECT_EQ(HexString(handled[1]), "02 01 01 00");
    ASSERT_EQ(stack.upcalls.traceLines.size(), 2u);
    // Unlike the trace of a sent frame, this one shows the 0x10 once, as stored after the doubling
    // is undone.
    EXPECT_EQ(stack.upcalls.traceLines[0], "04 01 01 00        10 ");
    EXPECT_EQ(stack.upcalls.traceLines[1], "02 01 01 00        ");
    EXPECT_EQ(jig.ComLvl00.RxFrameCount, 0);
}

TEST_F(FrameReceiver, FrameSplitAtEveryOffsetIsStoredOnceAfterItsLastByte) {
    const std::vector<uint8_t> frame = LongFrame(Hex("00 10 10 C1 00 00 00 02 05 00"));
    // The frame has 19 bytes, so the cuts run from 0 to 19 and fall between the two halves of a
    // doubled DLE, within the trailer and between the check bytes too. At either end one of the
    // two feeds is empty.
    for (size_t cut = 0; cut <= frame.size(); ++cut) {
        SCOPED_TRACE(cut);
        handled.clear();
        FeedLong({frame.begin(), frame.begin() + static_cast<long>(cut)});
        EXPECT_EQ(handled.size(), cut == frame.size() ? 1u : 0u);
        FeedLong({frame.begin() + static_cast<long>(cut), frame.end()});
        ASSERT_EQ(handled.size(), 1u);
        EXPECT_EQ(HexString(handled[0]), "00 10 10 C1 00 00 00 02 05 00");
    }
}

TEST_F(FrameReceiver, AFlippedBitAnywhereLosesOnlyThatFrame) {
    const std::vector<uint8_t> good = LongFrame(Hex("04 05 01 00 00 C1 00 00 00 02 05 00"));
    for (size_t i = 0; i < good.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            handled.clear();
            std::vector<uint8_t> bad = good;
            bad[i] ^= static_cast<uint8_t>(1 << bit);
            std::vector<uint8_t> stream = bad;
            stream.insert(stream.end(), good.begin(), good.end());
            FeedLong(stream);
            // The damaged frame never shows; the good one behind it does, unless the flip left
            // the receiver inside a frame that swallows it.
            for (const auto& f : handled)
                EXPECT_EQ(HexString(f), "04 05 01 00 00 C1 00 00 00 02 05 00");
            // A flip in the DLE of the trailer, say, makes it a data byte, and the receiver is
            // still inside the damaged frame when the good one starts. This third frame shows that
            // it finds its way back at the latest by then.
            FeedLong(good);
            EXPECT_GE(handled.size(), 1u) << "byte " << i << " bit " << bit;
        }
    }
}

TEST_F(FrameReceiver, HuntingAcceptsRepeatedSynAndRestartsOnSynAfterDle) {
    // Everything behind the STX of a good frame; the prefixes supply the start. In the second one
    // the SYN stands where STX was due and counts as a new start.
    const std::vector<uint8_t> body = Hex("01 0E 01 01 10 03 8A 09");
    for (const char* prefix : {"16 16 10 02", "16 10 16 10 02", "00 FF 16 10 02"}) {
        SCOPED_TRACE(prefix);
        handled.clear();
        std::vector<uint8_t> s = Hex(prefix);
        s.insert(s.end(), body.begin(), body.end());
        FeedLong(s);
        ASSERT_EQ(handled.size(), 1u);
        EXPECT_EQ(HexString(handled[0]), "01 0E 01 01");
    }
}

TEST_F(FrameReceiver, BadFramesLeaveNoEntryNoTraceAndNoLinkStep) {
    // The first row has a wrong last check byte. In the second, a SYN follows a DLE inside a
    // frame: that SYN is used up with the broken frame, so the complete-looking rest behind it has
    // no start and is lost as well.
    struct {
        const char* stream;
        uint32_t TComLvl00Stats::*counter;
    } cases[] = {
        {"16 10 02 01 0E 01 01 10 03 8A 08", &TComLvl00Stats::BadFrameCheck},
        {"16 10 02 01 0E 10 16 10 02 01 0E 01 01 10 03 8A 09", &TComLvl00Stats::BadByteAfterDle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stream);
        handled.clear();
        stack.upcalls.traceLines.clear();
        FeedLong(Hex(c.stream));
        EXPECT_TRUE(handled.empty());
        EXPECT_TRUE(stack.upcalls.traceLines.empty());
        // One counter serves each row, so both read 1 although the jig is the same throughout.
        EXPECT_EQ(jig.ComLvl00.Stats.*(c.counter), 1u);
    }
}

TEST_F(FrameReceiver, EmptyFrameIsAnEntryOfLengthZero) {
    FeedLong(Hex("16 10 02 10 03 B3 8E"));
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_TRUE(handled[0].empty());
    ASSERT_EQ(stack.upcalls.traceLines.size(), 1u);
    EXPECT_EQ(stack.upcalls.traceLines[0], "");
}

TEST_F(FrameReceiver, EntryAcrossTheEndOfTheRingIsDrainedIntact) {
    std::vector<uint8_t> message(200);
    // As 7 is odd, the 200 values all differ, so a byte put in the wrong place after the wrap
    // would show.
    for (size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<uint8_t>(i * 7 + 1);
    const std::vector<uint8_t> frame = LongFrame(message);
    // An entry takes 201 bytes, the count included. In a ring of 1024 the entries of rounds 5 and
    // 10 start at 1005 and 986 and so run over the end.
    for (int round = 0; round < 12; ++round) {
        handled.clear();
        FeedLong(frame);
        ASSERT_EQ(handled.size(), 1u);
        ASSERT_EQ(handled[0], message) << "round " << round;
    }
    EXPECT_LT(jig.ComLvl00.RingReadPos, 12 * 201); // it wrapped
    // 12 * 201 = 2412, which leaves 364 after two turns of the ring.
    EXPECT_EQ(jig.ComLvl00.RingReadPos, (12 * 201) % RxFrameRingSize);
}

TEST_F(FrameReceiver, LongestFrameIsKeptAndALongerOneDiscarded) {
    // 255 is the most the count byte can hold. With DLE throughout the data takes 510 bytes on the
    // line, so the limit has to be applied to the undoubled bytes.
    std::vector<uint8_t> longest(255, 0x10);
    FeedLong(LongFrame(longest));
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0], longest);

    handled.clear();
    // The byte too many comes once as a doubled DLE and once as a plain byte, and each has to be
    // caught.
    for (uint8_t last : {uint8_t{0x10}, uint8_t{0x55}}) {
        std::vector<uint8_t> overlong(255, 0x10);
        overlong.push_back(last);
        FeedLong(LongFrame(overlong));
    }
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(jig.ComLvl00.Stats.OverlongFrame, 2u);
    FeedLong(LongFrame(Hex("02 01 01 00")));
    ASSERT_EQ(handled.size(), 1u);
}

TEST_F(FrameReceiver, ABatchLargerThanTheRingDropsNewFramesAndKeepsUndrainedOnes) {
    std::vector<uint8_t> stream;
    std::vector<std::vector<uint8_t>> sent;
    for (int i = 0; i < 8; ++i) {
        std::vector<uint8_t> m(200, static_cast<uint8_t>(0x30 + i));
        sent.push_back(m);
        const std::vector<uint8_t> f = LongFrame(m);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    // All eight frames come in one feed and are stored before the drain starts, so the ring has to
    // hold them together. Five entries take 1005 bytes, and the 19 left are too few for a sixth.
    FeedLong(stream);
    // Five entries of 201 bytes fit in 1024; the rest are dropped and counted.
    ASSERT_EQ(handled.size(), 5u);
    for (size_t i = 0; i < handled.size(); ++i)
        EXPECT_EQ(handled[i], sent[i]);
    EXPECT_EQ(jig.ComLvl00.Stats.RingFull, 3u);
    handled.clear();
    // The drain has emptied the ring, so there is room again.
    FeedLong(LongFrame(Hex("02 01 01 00")));
    EXPECT_EQ(handled.size(), 1u);
}

// Stands for a handler that resets the receiver while the drain that called it is still running.
// The drain must not go on with the count or position it had before the call.
void ResetDuringDrain(TLinkJig& jig) {
    RecordFrame(jig);
    ResetReceiveState(jig);
}

TEST_F(FrameReceiver, AResetDuringTheDrainDropsTheFramesStillWaiting) {
    jig.ComLvl00.FrameHandler = &ResetDuringDrain;
    std::vector<uint8_t> stream;
    for (const char* m : {"02 01 01 00", "02 02 01 00", "02 03 01 00"}) {
        const std::vector<uint8_t> f = LongFrame(Hex(m));
        stream.insert(stream.end(), f.begin(), f.end());
    }
    FeedLong(stream);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(jig.ComLvl00.RxFrameCount, 0);
    EXPECT_EQ(jig.ComLvl00.RingReadPos, 0);
    jig.ComLvl00.FrameHandler = &RecordFrame;
    FeedLong(LongFrame(Hex("02 04 01 00")));
    // The record was not cleared, so this is the one frame from before the reset and the new one.
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(HexString(handled[1]), "02 04 01 00");
}

TEST_F(FrameReceiver, HeadFrames) {
    // Head frames do not double DLE: 05 10 10 has the checksum 45 + 16 + 16 = 77, or 0x4D. An
    // unknown kind such as 07 is given up at once, and the frame behind it is still found.
    struct {
        const char* stream;
        const char* entries;
    } cases[] = {
        {"16 10 02 05 01 02 30", "05 01 02"},
        {"16 10 02 05 01 02 31", ""},
        {"16 10 02 06", "06"},
        {"16 10 02 07 16 10 02 06", "06"},
        {"16 16 10 02 05 10 10 4D", "05 10 10"},
        {"16 10 02 06 16 10 02 05 82 00 AF", "06|05 82 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stream);
        handled.clear();
        FeedHead(Hex(c.stream));
        std::string got;
        for (const auto& f : handled)
            got += (got.empty() ? "" : "|") + HexString(f);
        EXPECT_EQ(got, c.entries);
    }
    // The counters run over the whole table, in which only the second row has a bad checksum and
    // only the fourth an unknown kind.
    EXPECT_EQ(jig.ComLvl00.Stats.BadHeadChecksum, 1u);
    EXPECT_EQ(jig.ComLvl00.Stats.BadHeadKind, 1u);
}

TEST_F(FrameReceiver, NothingIsReadWhileThePortIsClosed) {
    stack.port->Close();
    FeedLong(LongFrame(Hex("02 01 01 00")));
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(jig.ComLvl00.Stats.FramesReceived, 0u);
}

TEST_F(FrameReceiver, ResetReopensAClosedPort) {
    stack.port->Close();
    // The reset does more than clear the buffers: it also opens the port. Code that wants the port
    // closed has to close it after the reset.
    ResetReceiveState(jig);
    EXPECT_TRUE(stack.port->IsOpen());
}

} // namespace
