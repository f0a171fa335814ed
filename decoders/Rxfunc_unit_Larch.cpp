/*
 * Answers the Larch's key reports with commands to the unit's display, LEDs, speaker and
 * microphones. A report is stored and the panel repainted first; state 0 then sends the key's name
 * and runs PressAction, while state 1 runs ReleaseAction and puts the two labels back. The
 * contrast level stays in jig.Rxfunc between reports, so successive presses build on each other.
 */
#include "decoders/Rxfunc_unit.h"

#include "data/Dat_unit.h"
#include "decoders/DecoderJig.h"
#include "decoders/Rxfunc_unit_Keys.h"
#include "messages/Txfunc_unit.h"

namespace {
// Indexed by the reported key code, so the order is fixed: code 12 is F0, and the actions on 13 to
// 18 belong to F1 to F6.
constexpr const char* LarchKeyNames[] = {
    "Key 0",    "Key 1",      "Key 2",      "Key 3",      "Key 4",     "Key 5",    "Key 6",    "Key 7",
    "Key 8",    "Key 9",      "Key *",      "Key #",      "Key F0",    "Key F1",   "Key F2",   "Key F3",
    "Key F4",   "Key F5",     "Key F6",     "Key UP",     "Key DOWN",  "Key PTT ", "Key HOOK", "Key RIGHT ",
    "Key LEFT", "Key MICKEY", "Key ON/OFF", "Key VOL_UP", "Key VOL_DN"};
constexpr int LarchKeyNameCount = static_cast<int>(sizeof LarchKeyNames / sizeof LarchKeyNames[0]);

void PaintLed(TDecoderJig& jig, TColor colour) {
    jig.Panels().PaintLarchLed(colour);
}

void SendContrastLevel(TDecoderJig& jig) {
    TxContrast(jig, static_cast<uint8_t>(jig.Rxfunc.LcdContrastLevel));
}

void PressAction(TDecoderJig& jig, int key) {
    switch (key) {
    case 0:
        SendText(jig, 1, 0, "Speaker Off");
        SpeakerOff(jig);
        break;
    case 1: SendLarchIconSet(jig, 1); break;
    case 10:
        SendText(jig, 1, 0, "VOX Mic ");
        SelectFrontMicrophone(jig);
        break;
    case 11:
        SendText(jig, 1, 0, "PTT Mic ");
        SelectRearMicrophone(jig);
        break;
    case 13:
        SendText(jig, 1, 7, "       BkLight");
        TxControlFlags(jig, 1);
        break;
    case 14:
        SendText(jig, 1, 5, "           LCD");
        TxLcdControl(jig, 0, 1, 1, 16, 0);
        break;
    case 15:
        // Held within 0 to 15; at 15 a further press just sends 15 again.
        if (jig.Rxfunc.LcdContrastLevel < 15) ++jig.Rxfunc.LcdContrastLevel;
        SendContrastLevel(jig);
        break;
    case 16:
        if (jig.Rxfunc.LcdContrastLevel > 0) --jig.Rxfunc.LcdContrastLevel;
        SendContrastLevel(jig);
        break;
    case 17:
        TxLeds(jig, 2);
        PaintLed(jig, KeyColours[2]);
        break;
    case 18:
        TxLeds(jig, 1);
        PaintLed(jig, KeyColours[1]);
        break;
    default: break;
    }
}

// Keys 10, 11, 15 and 16 have no case here, so a microphone choice or contrast step outlasts the
// key press.
void ReleaseAction(TDecoderJig& jig, int key) {
    switch (key) {
    case 0:
        SpeakerOn(jig);
        TxLcdControl(jig, 0, 1, 0, 16, 0);
        break;
    case 1: SendLarchIconSet(jig, 0); break;
    case 13: TxControlFlags(jig, 0); break;
    case 14: TxLcdControl(jig, 0, 1, 0, 16, 0); break;
    case 17:
    case 18:
        TxLeds(jig, 0);
        PaintLed(jig, KeyColours[0]);
        break;
    default: break;
    }
}
} // namespace

// Key 1 passes f as 1 on press and 0 on release, so both send the same five commands.
void SendLarchIconSet(TDecoderJig& jig, uint8_t f) {
    TxLcdControl(jig, 0, 6, f, 0, 0);
    TxLcdControl(jig, 24, 6, f, 1, 0);
    TxLcdControl(jig, 0, 4, f, 2, 0);
    TxLcdControl(jig, 24, 4, f, 3, 0);
    TxLcdControl(jig, 24, 2, f, 17, 0);
}

const char* LarchKeyName(int key) {
    return key >= 0 && key < LarchKeyNameCount ? LarchKeyNames[key] : nullptr;
}

void RxLarchKeyReport(TDecoderJig& jig, const uint8_t* params) {
    const int key = params[0];
    const int state = params[1];
    StoreKeyResult(jig, key, state);
    jig.Panels().RepaintKeys(ModelLarch);

    // Any other state sends nothing: state 2, for example, is stored as 3 and repainted, no more.
    if (state == 0) {
        // Codes from 29 up have no name, and PressAction ignores them too.
        if (key < LarchKeyNameCount) SendText(jig, 1, 1, LarchKeyNames[key]);
        PressAction(jig, key);
    } else if (state == 1) {
        SendText(jig, 1, 1, " ");
        ReleaseAction(jig, key);
        SendText(jig, 1, 7, "       BkLight");
        SendText(jig, 1, 5, "           LCD");
    }
}

void LarchIdentified(TDecoderJig& jig, int major, int minor) {
    SendText(jig, 1, 7, "       BkLight");
    SendText(jig, 1, 5, "           LCD");
    // Major 2 and minor 3 give 203.
    jig.Rxfunc.LarchVersionNumber = major * 100 + minor;
    ClearLarchReadResult(jig);
}
