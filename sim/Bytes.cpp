/*
 * Turns bytes into spaced hexadecimal text and back; ParseHex reads what HexString writes, and
 * also lower case, tabs and pairs run together.
 */
#include "sim/Bytes.h"

namespace unitsim {

std::string HexString(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(size * 3);
    for (size_t i = 0; i < size; ++i) {
        if (i > 0) text += ' ';
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0F];
    }
    return text;
}

namespace {
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

// high holds the first digit of a pair, or -1 between pairs. For 1F it becomes 1, then F gives 1
// << 4 | 15 = 31. Empty text gives an empty list, not nullopt.
std::optional<Bytes> ParseHex(std::string_view text) {
    Bytes bytes;
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (high >= 0) return std::nullopt; // a lone digit
            continue;
        }
        const int v = DigitValue(c);
        if (v < 0) return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    if (high >= 0) return std::nullopt;
    return bytes;
}

} // namespace unitsim
