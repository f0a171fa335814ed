/*
 * Checks the sending side of the serial line: framing, doubling and check bytes, the trace text of
 * a frame, the size limit of the transmit buffer, and opening and closing the port together with
 * its timers. A test builds a message with its count in front, sends it through the jig, then
 * compares what reached the fake port and what the upcalls collected as trace lines. The trace
 * lines pile up from one send to the next, so the table-driven tests clear them before each row.
 */
#include "StackFixture.h"
#include "comms/COM_LVL00.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Puts the byte count in front of the bytes, the form in which the send functions take a message:
// "01 0E" becomes 02 01 0E, and "" becomes a lone 00. The count is worked out before the insertion
// and so leaves itself out; being one byte, it can describe at most 255 bytes.
std::vector<uint8_t> Message(const std::string& hex) {
    std::vector<uint8_t> m = Hex(hex);
    m.insert(m.begin(), static_cast<uint8_t>(m.size()));
    return m;
}

class FrameCodec : public ::testing::Test {
  protected:
    // Has to be declared before jig, which is a reference into it: members are initialised in the
    // order of declaration.
    StackFixture stack;
    decltype(stack.jig)& jig = stack.jig;
};

TEST(FrameCheck, CatalogueCheckValue) {
    const char* text = "123456789";
    // The length 9 leaves out the terminating zero of the text.
    EXPECT_EQ(FrameCheck(reinterpret_cast<const uint8_t*>(text), 9), 0xB4C8);
}

struct LongFrameCase {
    const char* message;
    const char* line;
    const char* trace;
};

TEST_F(FrameCodec, LongFramesOnTheLineAndInTheTrace) {
    // On the line a 0x10 in the data is doubled, and the trace of a sent frame shows it doubled
    // too. The empty message still makes a whole frame, of start, trailer and check, but an empty
    // trace line.
    const LongFrameCase cases[] = {
        {"01 0E 01 01", "16 10 02 01 0E 01 01 10 03 8A 09", "01 0E 01 01   T   "},
        {"04 01 01 00 10", "16 10 02 04 01 01 00 10 10 10 03 D1 2A", "04 01 01 00   T   10 10 "},
        {"", "16 10 02 10 03 B3 8E", ""},
        {"02 01 01", "", "02 01 01 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        stack.upcalls.traceLines.clear();
        ASSERT_TRUE(SendLongFrame(jig, Message(c.message).data()));
        const std::vector<uint8_t> line = stack.port->TakeWritten();
        // A row with an empty line column leaves the bytes uncompared; its single hand-over and
        // its trace are still checked.
        if (*c.line) {
            EXPECT_EQ(HexString(line), c.line);
        }
        EXPECT_EQ(stack.port->TakeFrameSizes(), std::vector<int>{static_cast<int>(line.size())})
            << "a frame goes to the port in one hand-over";
        ASSERT_EQ(stack.upcalls.traceLines.size(), 1u);
        EXPECT_EQ(stack.upcalls.traceLines[0], c.trace);
    }
}

TEST_F(FrameCodec, DoublingDoesNotChangeTheCheckAndCheckBytesAreNotDoubled) {
    // The check runs over the undoubled bytes: a message with a 0x10 has the check of its
    // undoubled data and trailer, and is longer on the line by one byte only.
    const std::vector<uint8_t> m = Message("00 10 7F");
    ASSERT_TRUE(SendLongFrame(jig, m.data()));
    const std::vector<uint8_t> line = stack.port->TakeWritten();
    const uint8_t checked[] = {0x00, 0x10, 0x7F, 0x10, 0x03};
    const uint16_t check = FrameCheck(checked, 5);
    // Three start bytes, the data 00 10 10 7F, the trailer 10 03 and two check bytes: 11 in all.
    // The check goes out low byte first.
    ASSERT_EQ(line.size(), 3u + 4u + 2u + 2u);
    EXPECT_EQ(line[line.size() - 2], check & 0xFF);
    EXPECT_EQ(line[line.size() - 1], check >> 8);

    // Find a message whose check has a byte of 0x10 and see it go out once.
    for (int v = 0; v < 65536; ++v) {
        const uint8_t data[] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v), 0x10, 0x03};
        const uint16_t c = FrameCheck(data, 4);
        if ((c & 0xFF) != 0x10 && (c >> 8) != 0x10) continue;
        // A 0x10 in the data would be doubled and lengthen the frame, which would hide whether the
        // check byte was doubled.
        if (data[0] == 0x10 || data[1] == 0x10) continue;
        const uint8_t msg[] = {2, data[0], data[1]};
        ASSERT_TRUE(SendLongFrame(jig, msg));
        const std::vector<uint8_t> out = stack.port->TakeWritten();
        ASSERT_EQ(out.size(), 3u + 2u + 2u + 2u);
        // Start 0 to 2, data 3 and 4, trailer 5 and 6, so the check sits at 7 and 8. A doubled
        // check byte would make the frame ten bytes long.
        EXPECT_EQ(out[7], c & 0xFF);
        EXPECT_EQ(out[8], c >> 8);
        return;
    }
    FAIL() << "no message with a check byte of 0x10";
}

TEST_F(FrameCodec, HeadFrames) {
    // The 05 frames end in one checksum byte, 45 plus the two data bytes modulo 256: for FF 0C
    // that is 45 + 255 + 12 = 312, less 256 is 56, or 0x38. The 06 frame has none.
    struct {
        const char* message;
        const char* line;
        const char* trace;
    } cases[] = {
        {"06", "16 10 02 06", "06 "},
        {"05 01 02", "16 10 02 05 01 02 30", "05 01 02 30   T   "},
        {"05 FF 0C", "16 10 02 05 FF 0C 38", "05 FF 0C 38   T   "},
        {"05 00 00", "16 10 02 05 00 00 2D", "05 00 00 2D   T   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        stack.upcalls.traceLines.clear();
        ASSERT_TRUE(SendShortFrame(jig, Message(c.message).data()));
        const std::vector<uint8_t> line = stack.port->TakeWritten();
        EXPECT_EQ(HexString(line), c.line);
        EXPECT_EQ(stack.port->TakeFrameSizes(), std::vector<int>{static_cast<int>(line.size())});
        ASSERT_EQ(stack.upcalls.traceLines.size(), 1u);
        EXPECT_EQ(stack.upcalls.traceLines[0], c.trace);
    }
    // The steps keep the grid small yet reach sums beyond 255, where the checksum has to wrap.
    for (int d1 = 0; d1 < 256; d1 += 17)
        for (int d2 = 0; d2 < 256; d2 += 13)
            EXPECT_EQ(HeadChecksum(static_cast<uint8_t>(d1), static_cast<uint8_t>(d2)), (45 + d1 + d2) % 256);
}

TEST(TraceLine, MarkerAfterTheFourthByteOnly) {
    // The flag true means a sent frame, marked with T; a received one has blanks in that place.
    // Three bytes get neither, while exactly four already do.
    char line[TraceLineSize];
    const uint8_t three[] = {3, 0x0A, 0xB5, 0xFF};
    const uint8_t four[] = {4, 0x02, 0x01, 0x01, 0x00};
    const uint8_t five[] = {5, 0x04, 0x01, 0x01, 0x00, 0xC1};
    BuildTraceLine(three, true, line);
    EXPECT_STREQ(line, "0A B5 FF ");
    BuildTraceLine(four, false, line);
    EXPECT_STREQ(line, "02 01 01 00        ");
    BuildTraceLine(four, true, line);
    EXPECT_STREQ(line, "02 01 01 00   T   ");
    BuildTraceLine(five, false, line);
    EXPECT_STREQ(line, "04 01 01 00        C1 ");

    uint8_t longest[256];
    longest[0] = 255;
    std::memset(longest + 1, 0xAB, 255);
    // The longest message the count byte allows: 255 bytes at three characters each plus 7 for the
    // blank marker, 772 in all, which the line buffer has to hold besides its terminating zero.
    EXPECT_EQ(BuildTraceLine(longest, false, line), 3 * 255 + 7);
}

TEST_F(FrameCodec, FramesThatWouldNotFitTheTransmitBufferAreRefusedWhole) {
    // 249 data-field bytes fit; one more DLE to double does not.
    std::vector<uint8_t> m(1, 0);
    // Doubled, these 124 bytes take 248 places; the 0x01 behind them makes 249, and with 3 start,
    // 2 trailer and 2 check bytes the frame is exactly 256 long.
    for (int i = 0; i < 124; ++i)
        m.push_back(0x10);
    m.push_back(0x01);
    m[0] = static_cast<uint8_t>(m.size() - 1);
    ASSERT_TRUE(SendLongFrame(jig, m.data()));
    EXPECT_EQ(stack.port->TakeWritten().size(), 256u);

    // The count stays 125, but the last byte now takes two places, which makes 257: the limit
    // applies to the doubled length, not to the message length.
    m.back() = 0x10;
    EXPECT_FALSE(SendLongFrame(jig, m.data()));
    EXPECT_TRUE(stack.port->TakeWritten().empty());
    EXPECT_EQ(jig.ComLvl00.Stats.FramesRefusedTooLong, 1u);

    std::vector<uint8_t> head(254, 0x05);
    // Three start bytes, 253 message bytes and the checksum come to 257; one message byte fewer
    // gives the 256 that fit.
    head[0] = 253;
    EXPECT_FALSE(SendShortFrame(jig, head.data()));
    head[0] = 252;
    EXPECT_TRUE(SendShortFrame(jig, head.data()));
    EXPECT_EQ(stack.port->TakeWritten().size(), 256u);
}

TEST_F(FrameCodec, OpenReportsAHeldPortAndPropagatesOtherFailures) {
    jig.Dat.SettingsRecord.ComPortIndex = 2;
    EXPECT_TRUE(OpenSerialPort(jig, ComPortNumber(jig.Dat)));
    EXPECT_TRUE(stack.port->IsOpen());
    EXPECT_EQ(stack.port->ComNumber(), 3);
    EXPECT_TRUE(stack.port->AutoOpen());
    for (FakeTimer* t : stack.timers)
        EXPECT_TRUE(t->Enabled());

    CloseSerialPort(jig);
    EXPECT_FALSE(stack.port->IsOpen());
    EXPECT_FALSE(stack.port->AutoOpen());
    for (FakeTimer* t : stack.timers)
        EXPECT_FALSE(t->Enabled());

    // A held port is an expected case: the call returns false, the operator gets one message, and
    // the timers are switched on all the same.
    stack.port->failure = FakeSerialPort::OpenFailure::Held;
    EXPECT_FALSE(OpenSerialPort(jig, ComPortNumber(jig.Dat)));
    EXPECT_EQ(stack.upcalls.wrongComPortMessages, 1);
    for (FakeTimer* t : stack.timers)
        EXPECT_TRUE(t->Enabled());

    // Any caller has to be ready for this exception; no wrong-port message goes with it, so the
    // count stays at 1.
    stack.port->failure = FakeSerialPort::OpenFailure::Missing;
    EXPECT_THROW(OpenSerialPort(jig, ComPortNumber(jig.Dat)), PortOpenError);
    EXPECT_EQ(stack.upcalls.wrongComPortMessages, 1);
}

// Only the first timer runs from the start; the other two wait to be started, and index 3 gives
// null.
TEST_F(FrameCodec, ModuleStartsWithTheLinkRequestTimerAtOneSecond) {
    EXPECT_EQ(stack.timers[0]->Interval(), 1000u);
    EXPECT_TRUE(stack.timers[0]->Running());
    EXPECT_FALSE(stack.timers[1]->Running());
    EXPECT_FALSE(stack.timers[2]->Running());
    EXPECT_EQ(jig.COM_LVL0_Serial->Timer(3), nullptr);
}

} // namespace
