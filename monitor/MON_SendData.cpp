/*
 * Packs typed hexadecimal digits into a length-prefixed message, two digits to a byte.
 */
#include "monitor/MON_SendData.h"

namespace {
int HexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}
} // namespace

bool ParseSendData(const char16_t* text, int length, uint8_t (&message)[128]) {
    if (length > SendDataMaxChars) length = SendDataMaxChars;
    // Collected apart from message, so that a bad character found late leaves message untouched.
    uint8_t bytes[128];
    int count = 0;
    int high = -1;
    for (int i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (c == u' ') continue;
        const int value = HexDigitValue(c);
        if (value < 0) return false;
        if (high < 0) {
            high = value;
        } else {
            // For "A9", high is 10 and value 9, which gives 10 * 16 + 9 = 169.
            bytes[count++] = static_cast<uint8_t>(high << 4 | value);
            high = -1;
        }
    }
    message[0] = static_cast<uint8_t>(count);
    for (int i = 0; i < count; ++i)
        message[1 + i] = bytes[i];
    return true;
}
