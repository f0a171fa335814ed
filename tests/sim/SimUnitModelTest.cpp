// What the unit keeps of the station's commands, and what it answers.
#include "sim/UnitModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace unitsim;

namespace {

Bytes Hex(const std::string& text) {
    return ParseHex(text).value();
}

// Builds a display command. The count covers the 66 and the text but not the closing 00, so "Key
// 5" gives 06. The count's high byte is fixed at 0, which limits the text to 254 characters.
Bytes DisplayText(uint8_t column, uint8_t row, const std::string& text) {
    Bytes m = {0x00, 0xA9, column, row, 0x00, static_cast<uint8_t>(text.size() + 1), 0x66};
    for (char c : text)
        m.push_back(static_cast<uint8_t>(c));
    m.push_back(0x00);
    return m;
}

// Compares whole lines, so a line with anything extra at its end does not match.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST(SimUnitModel, DisplayTextIsWrittenAtItsColumnOverTheRow) {
    UnitModel unit(Model::Larch);
    EXPECT_TRUE(unit.Apply(DisplayText(1, 1, "Key 5")).empty());
    EXPECT_EQ(unit.Row(1), " Key 5");
    // Writing replaces characters in place and does not clear the rest of the row: the blank at
    // column 1 covers only the K.
    unit.Apply(DisplayText(1, 1, " ")); // the release blank covers one place only
    EXPECT_EQ(unit.Row(1), "  ey 5");
    unit.Apply(DisplayText(1, 7, "       BkLight"));
    // From column 10 a row of 16 has room for six of the ten digits.
    unit.Apply(DisplayText(10, 0, "0123456789")); // cut at the end of the row
    unit.Apply(DisplayText(0, 8, "no such row"));
    EXPECT_EQ(unit.Row(7), "        BkLight");
    EXPECT_EQ(unit.Row(0), "          012345");
    const auto show = unit.Show();
    EXPECT_TRUE(Has(show, "DISPLAY row 1: \"  ey 5\""));
    EXPECT_TRUE(Has(show, "DISPLAY row 3: \"\""));
}

// The first message claims 0x20 bytes but holds only 66 41 42, so the row gets "AB". The memory
// write claims 0x40 bytes and brings one, so address 0x10 changes and 0x11 keeps its erased FF.
// The cut-off A6 and AB messages must leave icons and flags as they were.
TEST(SimUnitModel, ShortOrLyingMessagesAreReadOnlyAsFarAsTheyGo) {
    UnitModel unit(Model::Larch);
    // Count words larger than the message, and messages cut short: nothing read past the end.
    unit.Apply(Hex("00 A9 00 02 00 20 66 41 42"));
    unit.Apply(Hex("00 99 00 10 00 40 58"));
    unit.Apply(Hex("00 A9 00"));
    unit.Apply(Hex("00 A6 00 00 00 04 01"));
    unit.Apply(Hex("00 AB 00 00 00 01"));
    EXPECT_EQ(unit.Row(2), "AB");
    EXPECT_EQ(unit.Eeprom()[0x10], 0x58);
    EXPECT_EQ(unit.Eeprom()[0x11], 0xFF);
    const auto show = unit.Show();
    EXPECT_TRUE(Has(show, "FLAGS 0"));
    EXPECT_TRUE(Has(show, "ICONS none"));
}

TEST(SimUnitModel, DisplayCharactersOutsidePrintableAsciiAreEscapedInShow) {
    UnitModel unit(Model::Cedar);
    // The count 04 is the 66 and three characters: a quote, a backslash and 0x81. The first two
    // are shown with a backslash before them, the last as \x81.
    unit.Apply(Hex("00 A9 00 00 00 04 66 22 5C 81 00"));
    EXPECT_TRUE(Has(unit.Show(), "DISPLAY row 0: \"\\\"\\\\\\x81\""));
}

// Both commands carry the address, then the byte count, high byte first. The 00 that ends a write
// is outside the count and must not be stored; the later read from 0x1F shows this, as 0x22 still
// holds FF after the 4F 4B.
TEST(SimUnitModel, MemoryWriteThenReadGivesTheReadResult) {
    UnitModel unit(Model::Larch);
    EXPECT_TRUE(unit.Apply(Hex("00 99 00 20 00 02 4F 4B 00")).empty());
    const auto replies = unit.Apply(Hex("00 9A 00 20 00 02"));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(HexString(replies[0]), "00 B8 00 20 00 02 4F 4B");
    // A write running past the last address keeps what fits; a read there shows the erased bytes.
    unit.Apply(Hex("00 99 00 FE 00 04 31 32 33 34 00"));
    EXPECT_EQ(unit.Eeprom()[0xFE], 0x31);
    EXPECT_EQ(unit.Eeprom()[0xFF], 0x32);
    EXPECT_EQ(HexString(unit.Apply(Hex("00 9A 00 1F 00 04"))[0]), "00 B8 00 1F 00 04 FF 4F 4B FF");
    // A read result must fit one link transfer.
    const auto big = unit.Apply(Hex("00 9A 00 00 01 00"));
    EXPECT_EQ(big[0].size(), 6 + UnitModel::kMaxReadResult);
    EXPECT_EQ(big[0][5], UnitModel::kMaxReadResult);
}

TEST(SimUnitModel, ReadExchangeAnswersWithHeaderAndNumberedBlocks) {
    UnitModel unit(Model::Larch);
    const auto accepted = unit.Apply(Hex("00 67 00 00 00 00"));
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(HexString(accepted[0]), "00 7A 00 00 00 00");

    // The station counts (length - 1) / 128 + 2 replies, the header included.
    struct Case {
        unsigned length;
        size_t replies;
        unsigned lastBlockSize;
    } cases[] = {{1024, 9, 128}, {0, 2, 0}, {1, 2, 1}, {128, 2, 128}, {129, 3, 1}};
    // For 1024 the formula gives 1023 / 128 + 2 = 9, the header and eight blocks. For 129 it gives
    // 3, with a single byte in the last block. For 0 the signed division rounds to zero, so the
    // header is still followed by one empty block.
    for (const Case& c : cases) {
        const Bytes request = {0x00,
                               0x6E,
                               0x00,
                               0x00,
                               0x00,
                               0x04,
                               0x01,
                               0x80,
                               static_cast<uint8_t>(c.length >> 8),
                               static_cast<uint8_t>(c.length)};
        const auto replies = unit.Apply(request);
        ASSERT_EQ(replies.size(), c.replies) << c.length;
        EXPECT_EQ(HexString(Bytes(replies[0].begin(), replies[0].begin() + 8)), "00 81 00 00 00 04 01 80");
        // Blocks are numbered from 1, as reply 0 is the header. All are full except possibly the
        // last.
        for (size_t k = 1; k < replies.size(); ++k) {
            EXPECT_EQ(replies[k][1], 0x81);
            EXPECT_EQ(replies[k][3], k) << c.length;
            const unsigned size = k + 1 == replies.size() ? c.lastBlockSize : 128;
            EXPECT_EQ(replies[k][5], size);
            ASSERT_EQ(replies[k].size(), 6 + size);
            // An empty block ends after its six header bytes, so there is no data byte to look at.
            if (size > 0) {
                // Each block starts with the low byte of its address: block 1 begins at 384
                // (0x180) with 80, block 2 at 512 (0x200) with 00. A block sent twice in a row or
                // out of step shows up here.
                EXPECT_EQ(replies[k][6], static_cast<uint8_t>(0x80 + (k - 1) * 128)); // address 384 on
            }
        }
    }
}

// In the A6 messages the two bytes after the command are the selectors, and the data is a state,
// an element and, if present, a two-byte value. 01 0F FF FF under 3 0 thus reads as element 15,
// state 1, value 65535. Selector 18 02 is the one that shows up under ICONS.
TEST(SimUnitModel, KeepsLedsFlagsContrastAndLcdElements) {
    UnitModel unit(Model::Larch);
    unit.Apply(Hex("00 A4 00 00 00 01 02"));
    unit.Apply(Hex("00 AB 00 00 00 01 1D"));
    unit.Apply(Hex("00 AD 00 00 00 02 06 FD"));
    unit.Apply(Hex("00 A6 00 01 00 02 01 10"));
    unit.Apply(Hex("00 A6 03 00 00 04 01 0F FF FF"));
    unit.Apply(Hex("00 A6 18 02 00 02 01 11"));
    unit.Apply(Hex("00 A6 00 06 00 02 00 00"));
    const auto show = unit.Show();
    for (const char* line :
         {"LEDS 2", "FLAGS 29", "BACKLIGHT on", "CONTRAST 6 253", "LCD element 16 sel 0 1 state 1",
          "LCD element 15 sel 3 0 state 1 value 65535", "LCD element 0 sel 0 6 state 0", "ICONS 17"})
        EXPECT_TRUE(Has(show, line)) << line;
    // A contrast command with one data byte replaces the whole setting; the 253 from the earlier
    // one must not linger in the line.
    unit.Apply(Hex("00 AD 00 00 00 01 07"));
    EXPECT_TRUE(Has(unit.Show(), "CONTRAST 7"));
}

// The head line is the last one Show gives for this model. The frame's second byte is the segment
// pattern and its third is shown as "second", so FF 0C reads 255 and 12. A pattern that matches no
// known glyph, such as 0x01, shows as a question mark.
TEST(SimUnitModel, AspenKeepsTheHeadDigit) {
    UnitModel unit(Model::Aspen);
    EXPECT_EQ(unit.Show().back(), "HEAD segments 0 second 0 shows \" \"");
    unit.Apply(Hex("05 FF 0C"));
    EXPECT_EQ(unit.Show().back(), "HEAD segments 255 second 12 shows \"8.\"");
    struct {
        uint8_t pattern;
        const char* shows;
    } glyphs[] = {{0x06, "1"}, {0x5B, "2"}, {0x4F, "3"}, {0x66, "4"}, {0x1C, "u"}, {0x00, " "}, {0x01, "?"}};
    for (const auto& g : glyphs)
        EXPECT_EQ(HeadDigit(g.pattern), g.shows);
}

// The first data byte of an identity report is the model's code: 3 for Larch, 2 for Cedar and 5
// for Birch. An Aspen key frame packs the key number and a flag into one byte: key 2 with true
// gives 0x82, key 3 with false stays 0x03. It has no sum yet; EncodeHeadFrame adds that.
TEST(SimReports, CarryTheBytesTheStationDecodes) {
    EXPECT_EQ(HexString(IdentityReport(Model::Larch, 2, 3)), "00 B5 00 00 00 03 03 02 03");
    EXPECT_EQ(HexString(IdentityReport(Model::Cedar, 1, 5)), "00 B5 00 00 00 03 02 01 05");
    EXPECT_EQ(HexString(IdentityReport(Model::Birch, 2, 3)), "00 B5 00 00 00 03 05 02 03");
    EXPECT_EQ(HexString(KeyReport(5, 0)), "00 C1 00 00 00 02 05 00");
    EXPECT_EQ(HexString(VolumeReport(255)), "00 3B 00 00 00 01 FF");
    EXPECT_EQ(HexString(AspenKeyFrame(2, true)), "05 00 82");
    EXPECT_EQ(HexString(AspenKeyFrame(3, false)), "05 00 03");
}
