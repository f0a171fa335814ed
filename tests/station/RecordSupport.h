#pragma once
// Reports as the dispatch hands them to the decoders, for the station under test.
#include "decoders/DecoderJig.h"
#include "decoders/Rxfunc_unit.h"

#include <cstdint>
#include <initializer_list>

inline void Identity(TDecoderJig& jig, uint8_t unitType, uint8_t major, uint8_t minor) {
    const uint8_t params[] = {unitType, major, minor};
    RxIdentityReport(jig, params);
}

inline void LarchKey(TDecoderJig& jig, uint8_t key, uint8_t state) {
    const uint8_t params[] = {key, state};
    RxLarchKeyReport(jig, params);
}

inline void PressAndRelease(TDecoderJig& jig, void (*decoder)(TDecoderJig&, const uint8_t*),
                            std::initializer_list<uint8_t> keys) {
    for (uint8_t key : keys)
        for (uint8_t state : {0, 1}) {
            const uint8_t params[] = {key, state};
            decoder(jig, params);
        }
}

// A head key frame: the key byte follows the frame's code, bit 7 set while pressed.
inline void AspenKey(TDecoderJig& jig, uint8_t code, bool pressed) {
    const uint8_t message[] = {5, static_cast<uint8_t>(code | (pressed ? 0x80 : 0)), 0};
    RxAspenKeyFrame(jig, message);
}

// A memory read result (from the type code on) carrying text.
inline void ReadResult(TDecoderJig& jig, const char* text) {
    uint8_t message[32] = {184, 0, 0, 0, 0};
    int n = 0;
    while (text[n] && n < 16) {
        message[5 + n] = static_cast<uint8_t>(text[n]);
        ++n;
    }
    message[4] = static_cast<uint8_t>(n);
    RxReadResult(jig, message);
}
