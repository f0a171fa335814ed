/*
 * Keeps the state that station messages change in a simulated unit, and builds the messages the
 * unit sends. Apply() takes one message, updates the display, LCD elements, LEDs, flags, contrast
 * or EEPROM, and returns the replies in the order they are to be sent; Show() turns the state into
 * text. Except for the Aspen, messages share a six-byte header: a first byte, the kind, a two-byte
 * index and a two-byte data count, high byte first. The Aspen uses three-byte frames and has only
 * two stored bytes of state.
 */
#include "sim/UnitModel.h"

#include <algorithm>
#include <cstdio>

namespace unitsim {

std::optional<Model> ModelFromName(std::string_view name) {
    if (name == "aspen") return Model::Aspen;
    if (name == "birch") return Model::Birch;
    if (name == "cedar") return Model::Cedar;
    if (name == "larch") return Model::Larch;
    return std::nullopt;
}

const char* ModelName(Model model) {
    switch (model) {
    case Model::Aspen: return "aspen";
    case Model::Birch: return "birch";
    case Model::Cedar: return "cedar";
    case Model::Larch: return "larch";
    }
    // Reached only by a value that none of the cases names.
    return "larch";
}

uint8_t UnitTypeCode(Model model) {
    switch (model) {
    case Model::Larch: return 3;
    case Model::Cedar: return 2;
    case Model::Birch: return 5;
    case Model::Aspen: return 0;
    }
    return 0;
}

Bytes IdentityReport(Model model, uint8_t major, uint8_t minor) {
    // The count of 3 must match the data bytes after it. A Larch with version 2.3 gives the data
    // 3, 2, 3.
    return {0x00, msg::kIdentity, 0x00, 0x00, 0x00, 0x03, UnitTypeCode(model), major, minor};
}

Bytes KeyReport(uint8_t key, uint8_t state) {
    return {0x00, msg::kKey, 0x00, 0x00, 0x00, 0x02, key, state};
}

Bytes VolumeReport(uint8_t volume) {
    return {0x00, msg::kVolume, 0x00, 0x00, 0x00, 0x01, volume};
}

Bytes AspenKeyFrame(uint8_t key, bool pressed) {
    // The key sits in the low five bits and the top bit means pressed: key 5 gives 0x85 when
    // pressed and 0x05 when released. Higher key bits are cut off.
    const uint8_t b = static_cast<uint8_t>((key & 0x1F) | (pressed ? 0x80 : 0x00));
    return {0x05, 0x00, b};
}

std::string HeadDigit(uint8_t segments) {
    static const struct {
        uint8_t pattern;
        char c;
    } kGlyphs[] = {{0x00, ' '}, {0x3F, '0'}, {0x06, '1'}, {0x5B, '2'}, {0x4F, '3'}, {0x66, '4'}, {0x6D, '5'},
                   {0x7D, '6'}, {0x07, '7'}, {0x7F, '8'}, {0x6F, '9'}, {0x1C, 'u'}, {0x40, '-'}};
    // The top bit is the decimal point and is matched apart from the glyph: 0x86 leaves 0x06 and
    // reads "1.". An unknown pattern gives "?" without its point.
    const uint8_t body = segments & 0x7F;
    for (const auto& g : kGlyphs) {
        if (g.pattern == body) {
            std::string s(1, g.c);
            if (segments & 0x80) s += '.';
            return s;
        }
    }
    return "?";
}

UnitModel::UnitModel(Model model) : model_(model) {
    for (auto& row : rows_)
        row.fill(' ');
    eeprom_.fill(0xFF); // an erased EEPROM
}

std::string UnitModel::Row(int row) const {
    // A row outside the display reads as empty text.
    if (row < 0 || row >= kRows) return {};
    std::string text(rows_[static_cast<size_t>(row)].begin(), rows_[static_cast<size_t>(row)].end());
    // For a blank row the search returns npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Addresses past the EEPROM read as their own low byte, so that a long read shows a pattern.
uint8_t UnitModel::MemoryByte(unsigned address) const {
    // With 256 bytes of EEPROM, address 300 (0x12C) reads as 0x2C.
    return address < eeprom_.size() ? eeprom_[address] : static_cast<uint8_t>(address & 0xFF);
}

// Messages that are too short or of an unknown kind change nothing and get no reply.
std::vector<Bytes> UnitModel::Apply(const Bytes& m) {
    if (model_ == Model::Aspen) {
        if (m.size() >= 3 && m[0] == 0x05) {
            headSegments_ = m[1];
            headSecond_ = m[2];
        }
        return {};
    }
    if (m.size() < 6) return {};
    // The bytes 0x01 0x2C make 300. Some kinds use the two index bytes as separate column and row,
    // or as selectors.
    const unsigned index = static_cast<unsigned>(m[2] << 8 | m[3]);
    const unsigned count = static_cast<unsigned>(m[4] << 8 | m[5]);
    const uint8_t* data = m.data() + 6;
    // A count of 10 with only 4 data bytes behind the header gives 4.
    const size_t present = std::min<size_t>(count, m.size() - 6); // never past the message
    switch (m[1]) {
    case msg::kDisplayText: ApplyDisplayText(m, data, present); break;
    case msg::kLcdControl: ApplyLcdControl(m, data, present); break;
    // Replaces the whole list, so a message without data empties it.
    case msg::kContrast: contrast_.assign(data, data + present); break;
    case msg::kControlFlags:
        if (present >= 1) flags_ = data[0];
        break;
    case msg::kLeds:
        if (present >= 1) leds_ = data[0];
        break;
    case msg::kMemoryWrite:
        // A write that runs past the end of the EEPROM is cut there; it does not wrap to address
        // 0.
        for (size_t i = 0; i < present && index + i < eeprom_.size(); ++i)
            eeprom_[index + i] = data[i];
        break;
    // Passes the count as stated, not present, because here it is the number of bytes wanted and
    // not the data carried.
    case msg::kMemoryRead: return MemoryReadResult(index, count);
    // The start is accepted without being remembered, so a read request is answered whether or not
    // a start came before it.
    case msg::kReadStart: return {{0x00, msg::kReadAccepted, 0x00, 0x00, 0x00, 0x00}};
    case msg::kReadRequest:
        // The request needs four data bytes: a two-byte address and a two-byte length.
        if (present >= 4)
            return ReadExchangeBlocks(static_cast<unsigned>(data[0] << 8 | data[1]),
                                      static_cast<unsigned>(data[2] << 8 | data[3]));
        break;
    default: break;
    }
    return {};
}

// Attribute byte, then the text, written over the row from its column; the rest of the row stays.
void UnitModel::ApplyDisplayText(const Bytes& m, const uint8_t* data, size_t count) {
    const int column = m[2];
    const int row = m[3];
    if (row >= kRows) return;
    // Starts at 1 to skip the attribute byte, and a zero byte ends the text early.
    for (size_t i = 1; i < count && data[i] != 0; ++i) {
        // The first character, at i = 1, lands on the column itself. Text past the right edge is
        // dropped, not carried to the next row.
        const size_t at = static_cast<size_t>(column) + i - 1;
        if (at >= kColumns) break;
        rows_[static_cast<size_t>(row)][at] = static_cast<char>(data[i]);
    }
}

void UnitModel::ApplyLcdControl(const Bytes& m, const uint8_t* data, size_t count) {
    if (count < 2) return;
    LcdElement element;
    element.state = data[0];
    // The value is optional and needs both of its bytes; with 2 or 3 data bytes the element has
    // none.
    if (count >= 4) element.value = static_cast<uint16_t>(data[2] << 8 | data[3]);
    // The entry is replaced as a whole, so a message without a value also removes an earlier one.
    // The same code with other selectors is a separate entry.
    lcd_[LcdKey{data[1], m[2], m[3]}] = element;
}

std::vector<Bytes> UnitModel::MemoryReadResult(unsigned address, unsigned count) const {
    // A longer request is cut to the limit, and the reply's count states the shortened size.
    const size_t n = std::min<size_t>(count, kMaxReadResult);
    Bytes reply = {0x00,
                   msg::kReadResult,
                   static_cast<uint8_t>(address >> 8),
                   static_cast<uint8_t>(address),
                   static_cast<uint8_t>(n >> 8),
                   static_cast<uint8_t>(n)};
    for (size_t i = 0; i < n; ++i)
        reply.push_back(MemoryByte(static_cast<unsigned>(address + i)));
    return {reply};
}

// A header numbered 0 that repeats the request, then blocks 1 .. N of up to 128 bytes. A length of 0
// still gets block 1 (empty), since the station counts (length - 1) / 128 + 2 replies.
std::vector<Bytes> UnitModel::ReadExchangeBlocks(unsigned address, unsigned length) const {
    std::vector<Bytes> replies;
    replies.push_back({0x00, msg::kDataBlock, 0x00, 0x00, 0x00, 0x04, static_cast<uint8_t>(address >> 8),
                       static_cast<uint8_t>(address), static_cast<uint8_t>(length >> 8),
                       static_cast<uint8_t>(length)});
    // Rounds up: with blocks of 128, a length of 300 gives 3 blocks of 128, 128 and 44 bytes,
    // which makes 4 replies with the header.
    const unsigned blocks = length == 0 ? 1 : (length + kBlockSize - 1) / kBlockSize;
    for (unsigned k = 1; k <= blocks; ++k) {
        const unsigned start = (k - 1) * kBlockSize;
        // The inner min keeps the unsigned subtraction from going below zero. For length 300 the
        // third block starts at 256 and gets 44.
        const unsigned size = std::min<unsigned>(kBlockSize, length - std::min(length, start));
        Bytes block = {0x00, msg::kDataBlock,           static_cast<uint8_t>(k >> 8), static_cast<uint8_t>(k),
                       0x00, static_cast<uint8_t>(size)};
        for (unsigned i = 0; i < size; ++i)
            block.push_back(MemoryByte(address + start + i));
        replies.push_back(std::move(block));
    }
    return replies;
}

namespace {
// Keeps any row on one printable line: quotes and backslashes get a backslash, and other bytes
// outside printable ASCII become \xNN.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    // The characters are taken as unsigned, so that a byte such as 0xE4 is compared and printed as
    // two digits, not as a negative number.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}
} // namespace

std::vector<std::string> UnitModel::Show() const {
    std::vector<std::string> lines;
    // Must stay the first line, since the simulator inserts its link state right after it.
    lines.push_back(std::string("MODEL ") + ModelName(model_));
    if (model_ == Model::Aspen) {
        lines.push_back("HEAD segments " + std::to_string(headSegments_) + " second " +
                        std::to_string(headSecond_) + " shows " + Quoted(HeadDigit(headSegments_)));
        return lines;
    }
    for (int r = 0; r < kRows; ++r)
        lines.push_back("DISPLAY row " + std::to_string(r) + ": " + Quoted(Row(r)));
    lines.push_back("LEDS " + std::to_string(leds_));
    lines.push_back("FLAGS " + std::to_string(flags_));
    lines.push_back(std::string("BACKLIGHT ") + ((flags_ & 0x01) ? "on" : "off"));
    std::string contrast = "CONTRAST";
    if (contrast_.empty()) contrast += " none";
    for (uint8_t b : contrast_)
        contrast += " " + std::to_string(b);
    lines.push_back(contrast);
    std::string icons = "ICONS";
    for (const auto& [key, element] : lcd_) {
        const auto [code, sel1, sel2] = key;
        std::string line = "LCD element " + std::to_string(code) + " sel " + std::to_string(sel1) + " " +
                           std::to_string(sel2) + " state " + std::to_string(element.state);
        if (element.value) line += " value " + std::to_string(*element.value);
        lines.push_back(line);
    }
    // The transmit icons are element codes 0 to 3 and 17; an icon is on when any of its entries is.
    for (int code : {0, 1, 2, 3, 17}) {
        // An element shown under two selectors, one with state 0 and one with state 1, counts as
        // on and is listed once.
        const bool on = std::any_of(lcd_.begin(), lcd_.end(), [code](const auto& e) {
            return std::get<0>(e.first) == code && e.second.state != 0;
        });
        if (on) icons += " " + std::to_string(code);
    }
    // Text still equal to the bare heading means that no icon was added.
    lines.push_back(icons == "ICONS" ? "ICONS none" : icons);
    return lines;
}

} // namespace unitsim
