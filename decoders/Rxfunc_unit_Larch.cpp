#include "decoders/Rxfunc_unit.h"

#include "data/Dat_unit.h"
#include "messages/Txfunc_unit.h"
#include "decoders/PanelView.h"
#include "decoders/Rxfunc_unit_Keys.h"

namespace {
constexpr const char* LarchKeyNames[] = {
    "Key 0",    "Key 1",      "Key 2",      "Key 3",      "Key 4",     "Key 5",    "Key 6",    "Key 7",
    "Key 8",    "Key 9",      "Key *",      "Key #",      "Key F0",    "Key F1",   "Key F2",   "Key F3",
    "Key F4",   "Key F5",     "Key F6",     "Key UP",     "Key DOWN",  "Key PTT ", "Key HOOK", "Key RIGHT ",
    "Key LEFT", "Key MICKEY", "Key ON/OFF", "Key VOL_UP", "Key VOL_DN"};
constexpr int LarchKeyNameCount = static_cast<int>(sizeof LarchKeyNames / sizeof LarchKeyNames[0]);

void PaintLed(TColor colour) {
    Panels().SetShapeColour(ModelLarch, "TLarch_Shape_LED", colour);
}

void SendContrastLevel() {
    TxContrast(static_cast<uint8_t>(Rxfunc.LcdContrastLevel));
}

void PressAction(int key) {
    switch (key) {
    case 0:
        SendText(1, 0, "Speaker Off");
        SpeakerOff();
        break;
    case 1: SendLarchIconSet(1); break;
    case 10:
        SendText(1, 0, "VOX Mic ");
        SelectFrontMicrophone();
        break;
    case 11:
        SendText(1, 0, "PTT Mic ");
        SelectRearMicrophone();
        break;
    case 13:
        SendText(1, 7, "       BkLight");
        TxControlFlags(1);
        break;
    case 14:
        SendText(1, 5, "           LCD");
        TxLcdControl(0, 1, 1, 16, 0);
        break;
    case 15:
        if (Rxfunc.LcdContrastLevel < 15) ++Rxfunc.LcdContrastLevel;
        SendContrastLevel();
        break;
    case 16:
        if (Rxfunc.LcdContrastLevel > 0) --Rxfunc.LcdContrastLevel;
        SendContrastLevel();
        break;
    case 17:
        TxLeds(2);
        PaintLed(KeyColours[2]);
        break;
    case 18:
        TxLeds(1);
        PaintLed(KeyColours[1]);
        break;
    default: break;
    }
}

void ReleaseAction(int key) {
    switch (key) {
    case 0:
        SpeakerOn();
        TxLcdControl(0, 1, 0, 16, 0);
        break;
    case 1: SendLarchIconSet(0); break;
    case 13: TxControlFlags(0); break;
    case 14: TxLcdControl(0, 1, 0, 16, 0); break;
    case 17:
    case 18:
        TxLeds(0);
        PaintLed(KeyColours[0]);
        break;
    default: break;
    }
}
} // namespace

void SendLarchIconSet(uint8_t f) {
    TxLcdControl(0, 6, f, 0, 0);
    TxLcdControl(24, 6, f, 1, 0);
    TxLcdControl(0, 4, f, 2, 0);
    TxLcdControl(24, 4, f, 3, 0);
    TxLcdControl(24, 2, f, 17, 0);
}

const char* LarchKeyName(int key) {
    return key >= 0 && key < LarchKeyNameCount ? LarchKeyNames[key] : nullptr;
}

void RxLarchKeyReport(const uint8_t* params) {
    const int key = params[0];
    const int state = params[1];
    StoreKeyResult(key, state);
    Panels().RepaintKeys(ModelLarch);

    if (state == 0) {
        if (key < LarchKeyNameCount) SendText(1, 1, LarchKeyNames[key]);
        PressAction(key);
    } else if (state == 1) {
        SendText(1, 1, " ");
        ReleaseAction(key);
        SendText(1, 7, "       BkLight");
        SendText(1, 5, "           LCD");
    }
}
