/*
 * Decodes the Birch's key reports: the result is stored and the drawing repainted, then the unit
 * is answered. A press echoes the key's name, and F1 and F2 also start a display test; a release
 * blanks the echo. State 2 is stored but gets no answer.
 */
#include "decoders/Rxfunc_unit.h"

#include "data/Dat_unit.h"
#include "decoders/DecoderJig.h"
#include "decoders/Rxfunc_unit_Keys.h"
#include "messages/Txfunc_unit.h"

namespace {
struct TBirchKeyName {
    int key;
    const char* text;
};
constexpr TBirchKeyName BirchKeyNames[] = {{13, "KEY F1"}, {14, "KEY F2"}, {15, "KEY F3"}, {16, "KEY F4"},
                                           {21, "PTT ON"}, {22, "HOOK"},   {23, "KEY UP"}, {24, "KEY DN"},
                                           {26, "ON/OFF"}, {27, "VOL UP"}, {28, "VOL DN"}};

constexpr int KeyF1 = 13;
constexpr int KeyF2 = 14;
} // namespace

const char* BirchKeyName(int key) {
    for (const TBirchKeyName& name : BirchKeyNames)
        if (name.key == key) return name.text;
    return nullptr;
}

void RxBirchKeyReport(TDecoderJig& jig, const uint8_t* params) {
    const int key = params[0];
    const int state = params[1];
    StoreKeyResult(jig, key, state);
    jig.Panels().RepaintKeys(ModelBirch);

    if (state == 0) {
        if (const char* name = BirchKeyName(key)) SendText(jig, 0, 0, name);
        if (key == KeyF1) {
            // Sent after the name to the same position, so "BKLITE" follows "KEY F1".
            SendText(jig, 0, 0, "BKLITE");
            TxControlFlags(jig, 1);
        } else if (key == KeyF2) {
            // Every bit of the element value set, for each first selector.
            for (uint8_t selector = 0; selector <= 6; ++selector)
                TxLcdControl(jig, selector, 0, 1, 15, 0xFFFF);
        }
    } else if (state == 1) {
        // Six spaces, as long as the longest name, cover whichever text the press left.
        SendText(jig, 0, 0, "      ");
        // Ends what the press of F1 began; both commands leave the stored ControlFlags unchanged.
        if (key == KeyF1) TxControlFlags(jig, 0);
    }
}
