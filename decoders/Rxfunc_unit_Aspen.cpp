#include "decoders/Rxfunc_unit.h"

#include "data/Dat_unit.h"
#include "decoders/DecoderJig.h"
#include "decoders/Rxfunc_unit_Keys.h"
#include "messages/Txfunc_unit.h"

namespace {
constexpr uint8_t KeyCodeMask = 0x1F;
constexpr uint8_t PressedBit = 0x80;
constexpr int PushToTalkCell = 21;

// Cell of each key code of the head; codes 6 to 31 have none and mark cell 0.
constexpr int AspenCells[] = {20, 19, 21, 11, 26, 22};
constexpr int AspenKeyCodes = static_cast<int>(sizeof AspenCells / sizeof AspenCells[0]);

struct THeadShows {
    int cell;
    uint8_t segments;
    uint8_t second;
};
// What the head's digit shows while each key is held: 1, 2, 3, 4, 8 with the point, u.
constexpr THeadShows HeadShows[] = {{11, 0x06, 4}, {20, 0x5B, 4},  {19, 0x4F, 4},
                                    {26, 0x66, 8}, {21, 0xFF, 12}, {22, 0x1C, 4}};

struct TAspenKeyName {
    int cell;
    const char* name;
};
// The head echoes digits rather than names: these are the keys' names on the drawing.
constexpr TAspenKeyName AspenKeyNames[] = {{11, "Select"}, {20, "Down"}, {19, "Up"},
                                           {26, "On/Off"}, {21, "PTT"},  {22, "Cradle"}};

} // namespace

const char* AspenKeyName(int cell) {
    for (const TAspenKeyName& key : AspenKeyNames)
        if (key.cell == cell) return key.name;
    return nullptr;
}

void RxAspenKeyFrame(TDecoderJig& jig, const uint8_t* message) {
    const uint8_t keyByte = message[1];
    const int code = keyByte & KeyCodeMask;
    const int cell = code < AspenKeyCodes ? AspenCells[code] : 0;
    const bool pressed = (keyByte & PressedBit) != 0;
    const int state = pressed ? 0 : 1;
    StoreKeyResult(jig, cell, state);

    jig.Panels().RepaintKeys(ModelAspen);
    const TColor digit = cell == PushToTalkCell && pressed ? KeyColours[1] : KeyColours[0];
    jig.Panels().PaintAspenDigit(digit);

    if (!pressed) {
        TxHeadCommand(jig, 0, 0);
        return;
    }
    for (const THeadShows& shows : HeadShows)
        if (shows.cell == cell) TxHeadCommand(jig, shows.segments, shows.second);
}
