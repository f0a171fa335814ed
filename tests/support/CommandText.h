#pragma once
// Reads the commands the panels queued and writes each one as a short readable line, so that a
// test can compare what was sent with a table: Text(1,1,"Key 5"), Lcd(0,1,0,16), Contrast(7)...
// A message whose bytes do not match the layout of its type shows as Raw(...) and fails the
// comparison.
#include "messages/Com_lvl2.h"
#include "messages/StackJig.h"

#include <cstdio>
#include <string>
#include <vector>

inline std::string CommandRaw(const uint8_t* m) {
    std::string s = "Raw(";
    char b[4];
    for (int i = 0; i <= m[0]; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", m[i]);
        s += b;
    }
    return s + ")";
}

inline std::string CommandQuoted(const uint8_t* text, int n) {
    std::string s = "\"";
    for (int i = 0; i < n; ++i) {
        if (text[i] >= 0x20 && text[i] < 0x7F && text[i] != '"' && text[i] != '\\') {
            s += static_cast<char>(text[i]);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", text[i]);
            s += b;
        }
    }
    return s + "\"";
}

// m: a length byte and the message bytes.
inline std::string CommandText(const uint8_t* m) {
    const int len = m[0];
    const auto n = [&](int i) { return std::to_string(m[i]); };
    if (len == 3 && m[1] == 0x05) return "Head(" + n(2) + "," + n(3) + ")";
    if (len < 6 || m[1] != 0) return CommandRaw(m);
    const int count = m[5] * 256 + m[6];
    const uint8_t type = m[2];
    const bool plainIndex = m[3] == 0 && m[4] == 0;
    switch (type) {
    case 0xA6:
        if (len == 8 && count == 2 && m[8] != 15)
            return "Lcd(" + n(3) + "," + n(4) + "," + n(7) + "," + n(8) + ")";
        if (len == 10 && count == 4 && m[8] == 15)
            return "Lcd(" + n(3) + "," + n(4) + "," + n(7) + ",15," + std::to_string(m[9] * 256 + m[10]) +
                   ")";
        break;
    case 0xAD:
        if (plainIndex && len == 7 && count == 1) return "Contrast(" + n(7) + ")";
        if (plainIndex && len == 8 && count == 2) return "ContrastEx(" + n(7) + "," + n(8) + ")";
        break;
    case 0xAB:
        if (plainIndex && len == 7 && count == 1) return "Flags(" + n(7) + ")";
        break;
    case 0xA4:
        if (plainIndex && len == 7 && count == 1) return "Leds(" + n(7) + ")";
        break;
    case 0xA9:
        // Attribute 102 ahead of the text, and a zero after it.
        if (count >= 1 && len == count + 7 && m[7] == 102 && m[len] == 0)
            return "Text(" + n(3) + "," + n(4) + "," + CommandQuoted(m + 8, count - 1) + ")";
        break;
    case 0x99:
        if (m[3] == 0 && len == count + 7 && m[len] == 0)
            return "MemWrite(" + n(4) + "," + CommandQuoted(m + 7, count) + ")";
        break;
    case 0x9A:
        if (m[3] == 0 && len == 6) return "MemRead(" + n(4) + "," + std::to_string(count) + ")";
        break;
    default: break;
    }
    return CommandRaw(m);
}

// Takes every queued command, oldest first.
inline std::vector<std::string> TakeCommands(TStackJig& jig) {
    std::vector<std::string> out;
    uint8_t m[256];
    while (MsgQueueTake(jig, m))
        out.push_back(CommandText(m));
    return out;
}
