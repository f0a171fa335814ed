/*
 * Decodes the Cedar's key reports and answers them so that the handset's own keys drive its tests.
 * A report is stored and painted first; a press then echoes the key's name on row 1 and runs its
 * action, and a release blanks the name and runs the matching end action. Contrast level,
 * character counter and code digits live in the jig's Rxfunc, so they carry over from one press to
 * the next.
 */
#include "decoders/Rxfunc_unit.h"

#include "data/Dat_unit.h"
#include "decoders/DecoderJig.h"
#include "decoders/Rxfunc_unit_Keys.h"
#include "messages/Txfunc_unit.h"

#include <cstdio>

namespace {
// Codes 12, 19, 20 and 25 have no key on the handset.
constexpr const char* CedarKeyNames[] = {
    "Key 0",   "Key 1", "Key 2", "Key 3",    "Key 4",    "Key 5",   "Key 6",    "Key 7",   "Key 8",
    "Key 9",   "Key *", "Key #", nullptr,    "Key M",    "Key SQR", "Key FCN",  "Key SEL", "Key SND",
    "Key CLR", nullptr, nullptr, "Key PTT ", "Key HOOK", "Key UP",  "Key DOWN", nullptr,   "Key ON/OFF"};
// The table is indexed by key code, so its 27 entries cover codes 0 to 26.
constexpr int CedarKeyNameCount = static_cast<int>(sizeof CedarKeyNames / sizeof CedarKeyNames[0]);

constexpr int KeyUp = 23;
constexpr int KeyDown = 24;

void SendContrastLevel(TDecoderJig& jig) {
    TxContrast(jig, static_cast<uint8_t>(jig.Rxfunc.LcdContrastLevel));
}

// Shows the next or previous character of the handset's set with its code, e.g. "41h A".
void StepCharacterViewer(TDecoderJig& jig, int key) {
    // A reference, so the step is kept for the next press. The counter wraps within 0 to 255: UP
    // at 255 gives 0, DOWN at 0 gives 255.
    int& counter = jig.Rxfunc.CharSetCounter;
    if (key == KeyUp)
        counter = counter >= 255 ? 0 : counter + 1;
    else
        counter = counter <= 0 ? 255 : counter - 1;
    // The character itself follows the code; code 0 ends the text after the space.
    char text[16];
    std::snprintf(text, sizeof text, "%xh %c", static_cast<unsigned>(counter), counter);
    SendText(jig, 0, 0, text);
}

// Keys 1, 2 and 3 step the three hexadecimal digits of a 12-bit code and show that element.
void StepCharacterCode(TDecoderJig& jig, int digit) {
    // With the box unticked the digits stay as they are and only a space is sent.
    if (!jig.Rxfunc.CharSetView) {
        SendText(jig, 0, 0, " ");
        return;
    }
    int32_t* digits = jig.Rxfunc.CharCodeDigits;
    // Each digit wraps from 15 to 0 without a carry into its neighbour. The index is not checked
    // here: digit must be 0, 1 or 2.
    digits[digit] = digits[digit] >= 15 ? 0 : digits[digit] + 1;
    // The first digit is the highest: 1, 2 and 3 give 256 + 32 + 3 = 291, shown as "123h".
    const int code = digits[0] * 256 + digits[1] * 16 + digits[2];
    TxLcdControl(jig, 0, 0, 1, 15, static_cast<uint16_t>(code));
    char text[16];
    std::snprintf(text, sizeof text, "%xh", static_cast<unsigned>(code));
    SendText(jig, 4, 0, text);
}

void PressAction(TDecoderJig& jig, int key) {
    switch (key) {
    case 0:
        SendText(jig, 0, 0, "Speaker Off");
        SpeakerOff(jig);
        break;
    case 1:
    case 2:
    // Key 1 steps digit 0, the highest, and key 3 steps digit 2.
    case 3: StepCharacterCode(jig, key - 1); break;
    case 10:
        SendText(jig, 0, 0, "Front Mic");
        SelectFrontMicrophone(jig);
        break;
    case 11:
        SendText(jig, 0, 0, "Rear Mic");
        SelectRearMicrophone(jig);
        break;
    case 13:
        SendText(jig, 0, 0, "BkLight On");
        TxControlFlags(jig, 1);
        break;
    case 14:
        SendText(jig, 0, 0, "LCD");
        // Elements 0 to 4 go out with first selector 0; elements 5 to 8 follow with 4, 6, 8 and
        // 10.
        for (uint8_t element = 0; element <= 4; ++element)
            TxLcdControl(jig, 0, 0, 1, element, 0);
        TxLcdControl(jig, 4, 0, 1, 5, 0);
        TxLcdControl(jig, 6, 0, 1, 6, 0);
        TxLcdControl(jig, 8, 0, 1, 7, 0);
        TxLcdControl(jig, 10, 0, 1, 8, 0);
        break;
    case 15:
        // The level stops at 15 instead of wrapping, yet text and level are still sent, so a press
        // at the limit is answered too.
        if (jig.Rxfunc.LcdContrastLevel < 15) ++jig.Rxfunc.LcdContrastLevel;
        SendText(jig, 0, 0, "Contrast Up");
        SendContrastLevel(jig);
        break;
    case 16:
        if (jig.Rxfunc.LcdContrastLevel > 0) --jig.Rxfunc.LcdContrastLevel;
        SendText(jig, 0, 0, "Contrast Dn");
        SendContrastLevel(jig);
        break;
    case 21:
        SendText(jig, 0, 0, "Red LED On");
        TxLeds(jig, 1);
        break;
    default: break;
    }
}

// Undoes what PressAction switched on: speaker, backlight or LED. Most keys also send the same LCD
// command with element 16, including codes that have no case of their own.
void ReleaseAction(TDecoderJig& jig, int key) {
    switch (key) {
    case 0:
        SpeakerOn(jig);
        TxLcdControl(jig, 0, 1, 0, 16, 0);
        break;
    case 1:
    case 2:
    case 3:
    case KeyUp:
    // These five keys show a character or code on the press and send no LCD command on release.
    case KeyDown: break;
    case 13:
        TxControlFlags(jig, 0);
        TxLcdControl(jig, 0, 1, 0, 16, 0);
        break;
    case 14:
        TxLcdControl(jig, 0, 1, 0, 16, 0);
        for (uint8_t element = 0; element <= 4; ++element)
            TxLcdControl(jig, 0, 1, 0, element, 0);
        break;
    case 21:
        TxLeds(jig, 0);
        TxLcdControl(jig, 0, 1, 0, 16, 0);
        break;
    default: TxLcdControl(jig, 0, 1, 0, 16, 0); break;
    }
}
} // namespace

const char* CedarKeyName(int key) {
    // The range is checked before indexing; a code inside it can still give nullptr, as 12 does.
    return key >= 0 && key < CedarKeyNameCount ? CedarKeyNames[key] : nullptr;
}

void RxCedarKeyReport(TDecoderJig& jig, const uint8_t* params) {
    const int key = params[0];
    const int state = params[1];
    StoreKeyResult(jig, key, state);
    // The ON/OFF key is judged by the jig's LED: its shape is always grey.
    jig.Panels().PaintCedarOnOffKey(clGray);
    jig.Panels().RepaintKeys(ModelCedar);

    if (state == 0) {
        // The key comes from an unsigned byte, so only the upper bound needs a check; the second
        // test skips codes without a name.
        if (key < CedarKeyNameCount && CedarKeyNames[key]) SendText(jig, 0, 1, CedarKeyNames[key]);
        // The viewer writes on row 0, so the name just sent to row 1 is not overwritten.
        // PressAction has no case for these two keys.
        if (key == KeyUp || key == KeyDown) StepCharacterViewer(jig, key);
        PressAction(jig, key);
    } else if (state == 1) {
        SendText(jig, 0, 1, " ");
        ReleaseAction(jig, key);
    }
}
