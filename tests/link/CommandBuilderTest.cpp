/*
 * Compares the bytes that the message builders leave in the transmit queue with literal hex text,
 * and checks once that a builder also gets its message onto the wire. The table test uses a stack
 * whose port stays closed, so the queued bytes can be taken out and read; the last test uses an
 * established link. A case starts from a cleared queue and must leave it empty after one take, so
 * a builder that queues twice is caught.
 */
#include "LinkTestSupport.h"
#include "messages/Txfunc_unit.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct BuilderCase {
    const char* what;
    std::function<void()> build;
    // For "Key 5" the length byte 0D counts the 13 bytes after it, while the inner 00 06 counts 66
    // and the five characters but not the closing 00.
    const char* queued; // the length byte and the message
};

// With the port closed every builder's link step returns at once, so its message stays queued.
TEST(CommandBuilders, EachQueuesExactlyItsMessage) {
    StackFixture stack;
    auto& jig = stack.jig;
    const BuilderCase cases[] = {
        {"lcd element 15 with value", [&] { TxLcdControl(jig, 0, 0, 1, 15, 291); },
         "0A 00 A6 00 00 00 04 01 0F 01 23"},
        {"lcd element 16, value not sent", [&] { TxLcdControl(jig, 0, 0, 1, 16, 291); },
         "08 00 A6 00 00 00 02 01 10"},
        {"lcd selectors", [&] { TxLcdControl(jig, 24, 2, 0, 17, 0); }, "08 00 A6 18 02 00 02 00 11"},
        {"contrast", [&] { TxContrast(jig, 7); }, "07 00 AD 00 00 00 01 07"},
        {"contrast with two bytes", [&] { TxContrastEx(jig, 6, 0x21); }, "08 00 AD 00 00 00 02 06 21"},
        {"control flags", [&] { TxControlFlags(jig, 0x81); }, "07 00 AB 00 00 00 01 81"},
        {"leds", [&] { TxLeds(jig, 2); }, "07 00 A4 00 00 00 01 02"},
        {"empty display text", [&] { TxDisplayText(jig, 1, 1, 102, ""); }, "08 00 A9 01 01 00 01 66 00"},
        {"display text", [&] { TxDisplayText(jig, 1, 2, 102, "Key 5"); },
         "0D 00 A9 01 02 00 06 66 4B 65 79 20 35 00"},
        {"display text cut at 14", [&] { TxDisplayText(jig, 3, 4, 102, "ABCDEFGHIJKLMNOPQRST"); },
         "16 00 A9 03 04 00 0F 66 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 00"},
        {"head command", [&] { TxHeadCommand(jig, 255, 12); }, "03 05 FF 0C"},
        {"memory write", [&] { TxMemoryWrite(jig, 32, "OK"); }, "09 00 99 00 20 00 02 4F 4B 00"},
        {"memory write cut at 15", [&] { TxMemoryWrite(jig, 0, "0123456789ABCDEFGH"); },
         "16 00 99 00 00 00 0F 30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 00"},
        {"memory read", [&] { TxMemoryRead(jig, 32, 2); }, "06 00 9A 00 20 00 02"},
    };
    for (const BuilderCase& c : cases) {
        SCOPED_TRACE(c.what);
        MsgQueueClear(jig);
        c.build();
        uint8_t out[256];
        ASSERT_TRUE(MsgQueueTake(jig, out));
        // The length byte does not count itself, hence the + 1: 07 gives 8 bytes to compare.
        EXPECT_EQ(HexString(std::vector<uint8_t>(out, out + out[0] + 1)), c.queued);
        EXPECT_TRUE(MsgQueueEmpty(jig));
    }
}

TEST(CommandBuilders, RunTheLinkStepSoTheMessageLeavesAtOnce) {
    LinkFixture link;
    auto& jig = link.jig;
    link.Establish(1);
    TxLeds(jig, 1);
    // The frame carries 04 01 01 00 and then the queued message without its length byte.
    EXPECT_EQ(link.Sent(), std::vector<std::string>{"L 04 01 01 00 00 A4 00 00 00 01 01"});
}

} // namespace
