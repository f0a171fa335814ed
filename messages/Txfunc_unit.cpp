/*
 * Turns its arguments into byte messages: a builder copies a constant template into a local
 * buffer, fills in the variable bytes and hands the buffer to MsgQueueAndStep. Byte 0 of a message
 * counts the bytes after it; where data starts at byte 7, byte 6 counts the data bytes. The two
 * text builders work out both counts from the characters actually copied. No builder returns a
 * result, so its caller cannot learn from it whether the message was queued.
 */
#include "messages/Txfunc_unit.h"

#include "comms/Com_lvl1.h"
#include "messages/Com_lvl2.h"
#include "messages/StackJig.h"

#include <cstring>

namespace {
// The constant bytes of each command; the others are filled in by the builders.
const uint8_t LcdControlTemplate[] = {8, 0x00, 0xA6, 0, 0, 0x00, 0x02, 0, 0, 0, 0};
const uint8_t ContrastTemplate[] = {7, 0x00, 0xAD, 0x00, 0x00, 0x00, 0x01, 0};
const uint8_t ContrastExTemplate[] = {8, 0x00, 0xAD, 0x00, 0x00, 0x00, 0x02, 0, 0};
const uint8_t ControlFlagsTemplate[] = {7, 0x00, 0xAB, 0x00, 0x00, 0x00, 0x01, 0};
const uint8_t LedsTemplate[] = {7, 0x00, 0xA4, 0x00, 0x00, 0x00, 0x01, 0};
const uint8_t DisplayTextTemplate[] = {8, 0x00, 0xA9, 0, 0, 0x00, 0x01, 0};
const uint8_t HeadCommandTemplate[] = {3, 0x05, 0, 0};
const uint8_t MemoryWriteTemplate[] = {7, 0x00, 0x99, 0x00, 0, 0x00, 0};
const uint8_t MemoryReadTemplate[] = {6, 0x00, 0x9A, 0x00, 0, 0x00, 0};

constexpr uint8_t ElementWithValue = 15;
constexpr int DisplayTextMax = 14;
constexpr int MemoryTextMax = 15;
// Long enough for the longest command: a display or memory text with its terminating zero.
constexpr int CommandBufferSize = 24;

// Copies at most max characters of text to out (max places cleared first); gives the count.
int CopyText(uint8_t* out, const char* text, int max) {
    std::memset(out, 0, static_cast<size_t>(max));
    int n = 0;
    // The bound is tested before the character is read, so a text of max characters needs no
    // terminator. No cleared place is then left after it, which is why the callers write the
    // ending zero themselves.
    while (n < max && text[n] != '\0') {
        out[n] = static_cast<uint8_t>(text[n]);
        ++n;
    }
    return n;
}

void SendOneByteCommand(TStackJig& jig, const uint8_t (&tmpl)[8], uint8_t value) {
    uint8_t m[CommandBufferSize];
    std::memcpy(m, tmpl, sizeof tmpl);
    m[7] = value;
    MsgQueueAndStep(jig, m);
}
} // namespace

void TxLcdControl(TStackJig& jig, uint8_t selector1, uint8_t selector2, uint8_t state, uint8_t elementCode,
                  uint16_t value) {
    uint8_t m[CommandBufferSize];
    std::memcpy(m, LcdControlTemplate, sizeof LcdControlTemplate);
    m[3] = selector1;
    m[4] = selector2;
    m[7] = state;
    m[8] = elementCode;
    // The value adds bytes 9 and 10, so byte 0 goes from 8 to 10 and byte 6 from 2 to 4; 0x1234 is
    // stored as 12 34.
    if (elementCode == ElementWithValue) {
        m[0] = 10;
        m[6] = 0x04;
        m[9] = static_cast<uint8_t>(value >> 8);
        m[10] = static_cast<uint8_t>(value & 0xFF);
    }
    MsgQueueAndStep(jig, m);
}

void TxContrast(TStackJig& jig, uint8_t level) {
    SendOneByteCommand(jig, ContrastTemplate, level);
}

void TxContrastEx(TStackJig& jig, uint8_t first, uint8_t second) {
    uint8_t m[CommandBufferSize];
    std::memcpy(m, ContrastExTemplate, sizeof ContrastExTemplate);
    m[7] = first;
    m[8] = second;
    MsgQueueAndStep(jig, m);
}

void TxControlFlags(TStackJig& jig, uint8_t flags) {
    SendOneByteCommand(jig, ControlFlagsTemplate, flags);
}

void TxLeds(TStackJig& jig, uint8_t leds) {
    SendOneByteCommand(jig, LedsTemplate, leds);
}

void TxDisplayText(TStackJig& jig, uint8_t column, uint8_t row, uint8_t attribute, const char* text) {
    uint8_t m[CommandBufferSize];
    std::memcpy(m, DisplayTextTemplate, sizeof DisplayTextTemplate);
    m[3] = column;
    m[4] = row;
    m[7] = attribute;
    const int n = CopyText(&m[8], text, DisplayTextMax);
    // The ending zero counts in byte 0 but not in byte 6. For "AB" n is 2: byte 0 is 10, byte 6 is
    // 3 (attribute and two characters) and the zero lands at index 10.
    m[0] = static_cast<uint8_t>(n + 8);
    m[6] = static_cast<uint8_t>(n + 1);
    m[8 + n] = 0;
    MsgQueueAndStep(jig, m);
}

void TxHeadCommand(TStackJig& jig, uint8_t segments, uint8_t second) {
    uint8_t m[CommandBufferSize];
    std::memcpy(m, HeadCommandTemplate, sizeof HeadCommandTemplate);
    m[2] = segments;
    m[3] = second;
    MsgQueueAndStep(jig, m);
}

void TxMemoryWrite(TStackJig& jig, uint8_t address, const char* text) {
    uint8_t m[CommandBufferSize];
    std::memcpy(m, MemoryWriteTemplate, sizeof MemoryWriteTemplate);
    m[4] = address;
    const int n = CopyText(&m[7], text, MemoryTextMax);
    // Without an attribute byte both counts are one lower than for a display text: 15 characters
    // give 22 and 15.
    m[0] = static_cast<uint8_t>(n + 7);
    m[6] = static_cast<uint8_t>(n);
    m[7 + n] = 0;
    MsgQueueAndStep(jig, m);
}

void TxMemoryRead(TStackJig& jig, uint8_t address, uint8_t count) {
    uint8_t m[CommandBufferSize];
    std::memcpy(m, MemoryReadTemplate, sizeof MemoryReadTemplate);
    m[4] = address;
    // This is the number of bytes asked for; no data follows, so byte 0 stays 6.
    m[6] = count;
    MsgQueueAndStep(jig, m);
}
