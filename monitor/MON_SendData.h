#pragma once
// Reading the serial monitor's typed hexadecimal text into a message. Plain C++, so that it
// can be fuzzed on its own.
#include <cstdint>

// Most characters of the typed text that are looked at.
constexpr int SendDataMaxChars = 255;

// Reads text (already upper-cased; only its first SendDataMaxChars characters count) as pairs of
// hexadecimal digits 0-9 and A-F, spaces ignored, a lone last digit dropped. Writes the message
// into message as a length byte and the bytes (at most 1 + 127 bytes) and returns true; returns
// false, with message untouched, when any other character appears.
bool ParseSendData(const char16_t* text, int length, uint8_t (&message)[128]);
