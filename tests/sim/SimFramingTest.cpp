// The simulator's own frame check, encoders and receivers, against the byte strings the station
// puts on the line.
#include "sim/LineFraming.h"
#include "sim/LineReceiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace unitsim;

namespace {

// Unwraps ParseHex's result without testing it first, so the literals in this file must be
// well-formed hex.
Bytes Hex(const std::string& text) {
    return ParseHex(text).value();
}

// Takes the receiver by reference so that its state carries over from one call to the next; the
// split test depends on that. Frame is copied as soon as Feed reports a complete one, so several
// frames in one line come out in line order.
template <typename Receiver> std::vector<Bytes> FeedAll(Receiver& rx, const Bytes& line) {
    std::vector<Bytes> frames;
    for (uint8_t b : line)
        if (rx.Feed(b)) frames.push_back(rx.Frame());
    return frames;
}

} // namespace

TEST(SimFrameCheck, CatalogueValueAndTrailer) {
    const std::string digits = "123456789";
    EXPECT_EQ(FrameCheckOf(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0xB4C8);
    // The check runs over the data and the closing 10 03 but not over the opening 16 10 02. On the
    // line the low byte goes first, so 0x098A is sent as 8A 09, as in the first station example
    // below.
    const Bytes request = Hex("01 0E 01 01 10 03");
    EXPECT_EQ(FrameCheckOf(request.data(), request.size()), 0x098A);
}

struct LongFrameCase {
    const char* message;
    const char* line;
};

class SimLongFrame : public testing::TestWithParam<LongFrameCase> {};

// The two parts go to the same receiver, so whatever it holds in the middle of a frame, a trailer
// or a check must survive between calls. Splits at 0 and at the full length leave one part empty.
// The 11-byte request is therefore tried 12 ways, and each must give exactly one frame.
TEST_P(SimLongFrame, EncodesAndReceivesSplitAtEveryOffset) {
    const Bytes message = Hex(GetParam().message);
    const Bytes line = Hex(GetParam().line);
    EXPECT_EQ(HexString(EncodeLongFrame(message)), HexString(line));
    for (size_t split = 0; split <= line.size(); ++split) {
        LongFrameReceiver rx;
        std::vector<Bytes> frames = FeedAll(rx, Bytes(line.begin(), line.begin() + static_cast<long>(split)));
        const std::vector<Bytes> rest =
            FeedAll(rx, Bytes(line.begin() + static_cast<long>(split), line.end()));
        frames.insert(frames.end(), rest.begin(), rest.end());
        ASSERT_EQ(frames.size(), 1u) << "split at " << split;
        EXPECT_EQ(frames[0], message);
    }
}

// The second example has a data byte 10, which is doubled on the line so that it can't be taken
// for the start of the trailer. The empty message still gets its opening, trailer and check.
INSTANTIATE_TEST_SUITE_P(
    StationExamples, SimLongFrame,
    testing::Values(LongFrameCase{"01 0E 01 01", "16 10 02 01 0E 01 01 10 03 8A 09"},
                    LongFrameCase{"04 01 01 00 10", "16 10 02 04 01 01 00 10 10 10 03 D1 2A"},
                    LongFrameCase{"", "16 10 02 10 03 B3 8E"},
                    LongFrameCase{"02 01 01 00", "16 10 02 02 01 01 00 10 03 8F FB"},
                    LongFrameCase{
                        "04 01 01 00 00 A9 01 01 00 06 66 4B 65 79 20 35 00",
                        "16 10 02 04 01 01 00 00 A9 01 01 00 06 66 4B 65 79 20 35 00 10 03 A7 37"}));

TEST(SimLongReceiver, DropsDamagedFramesAndKeepsTheNextOne) {
    const Bytes good = Hex("16 10 02 01 0E 01 01 10 03 8A 09");
    // Bytes 0 to 2, the opening 16 10 02, are left intact; the damage falls on data, trailer and
    // check. One hard case is byte 8, bit 0: the trailer 10 03 becomes 10 02, a new start, and the
    // receiver must start over once more at the good copy that follows.
    for (size_t at = 3; at < good.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            Bytes line = good;
            line[at] = static_cast<uint8_t>(line[at] ^ (1 << bit));
            line.insert(line.end(), good.begin(), good.end());
            LongFrameReceiver rx;
            const std::vector<Bytes> frames = FeedAll(rx, line);
            ASSERT_EQ(frames.size(), 1u) << "byte " << at << " bit " << bit;
            EXPECT_EQ(frames[0], Hex("01 0E 01 01"));
        }
    }
}

TEST(SimLongReceiver, CountsWhatItDrops) {
    LongFrameReceiver rx;
    FeedAll(rx, Hex("16 10 02 01 0E 01 01 10 03 8A 08")); // wrong check
    FeedAll(rx, Hex("16 10 02 01 10 41 01 10 03 8A 09")); // DLE then a data byte
    Bytes overlong = Hex("16 10 02");
    // One data byte more than the receiver accepts. 0x41 needs no doubling, so each byte on the
    // line counts as one of data.
    overlong.insert(overlong.end(), LongFrameReceiver::kMaxData + 1, 0x41);
    const Bytes trailer = Hex("10 03 00 00");
    overlong.insert(overlong.end(), trailer.begin(), trailer.end());
    FeedAll(rx, overlong);
    // Each damaged frame raises one count only: the broken one is not also a bad check, nor is the
    // overlong one, whatever its 00 00 trailer check is worth.
    EXPECT_EQ(rx.Counts().badCheck, 1u);
    EXPECT_EQ(rx.Counts().broken, 1u);
    EXPECT_EQ(rx.Counts().overlong, 1u);
    EXPECT_EQ(rx.Counts().frames, 0u);
    // Still in step afterwards; SYN SYN DLE STX and noise before a frame are fine.
    const auto frames =
        FeedAll(rx, Hex("00 FF 16 16 10 02 01 0E 01 01 10 03 8A 09 16 10 02 02 01 01 00 10 03 8F FB"));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], Hex("02 01 01 00"));
}

// A data byte 10 would arrive doubled, so 10 02 inside a frame can only be a new start. The 04 01
// collected before it is thrown away.
TEST(SimLongReceiver, DleStxInsideAFrameStartsTheNextOne) {
    LongFrameReceiver rx;
    const auto frames = FeedAll(rx, Hex("16 10 02 04 01 10 02 01 0E 01 01 10 03 8A 09"));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], Hex("01 0E 01 01"));
}

// The last byte is the low byte of the sum of everything before it, opening included: 16 + 10 + 02
// + 05 + 01 + 02 = 30 in hex. The lone 06 carries no sum.
TEST(SimHeadFrame, EncodesWithTheSumAndTheBareAcknowledgement) {
    EXPECT_EQ(HexString(EncodeHeadFrame(Hex("05 01 02"))), "16 10 02 05 01 02 30");
    EXPECT_EQ(HexString(EncodeHeadFrame(Hex("05 00 85"))), "16 10 02 05 00 85 B2");
    EXPECT_EQ(HexString(EncodeHeadFrame(Hex("06"))), "16 10 02 06");
}

// The sum may overflow its byte: 05 FF 0C with the opening adds up to 0x138 and is sent as 38.
// Head frames do not double 10, so the 10 10 in the last case stays two data bytes.
TEST(SimHeadReceiver, TakesDataFramesAndAcknowledgementsOnly) {
    struct Case {
        const char* line;
        std::vector<const char*> frames;
    } cases[] = {
        {"16 10 02 05 01 02 30", {"05 01 02"}},
        {"16 10 02 05 01 02 31", {}},
        {"16 10 02 06", {"06"}},
        {"16 10 02 05 FF 0C 38 16 10 02 06", {"05 FF 0C", "06"}},
        // The long link request the station sends after a reset is no head frame.
        {"16 10 02 01 0E 01 01 10 03 8A 09", {}},
        {"16 16 10 16 10 02 05 10 10 4D", {"05 10 10"}},
    };
    for (const Case& c : cases) {
        HeadFrameReceiver rx;
        const auto got = FeedAll(rx, Hex(c.line));
        // Must stop the test on a mismatch, as the loop below indexes the expected frames by the
        // received count.
        ASSERT_EQ(got.size(), c.frames.size()) << c.line;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(HexString(got[i]), c.frames[i]) << c.line;
    }
}
