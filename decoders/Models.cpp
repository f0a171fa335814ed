/*
 * Holds the table of models as constant data, with searches over it by model code and by unit
 * type. Code that handles a model reads what differs from its row: key cells, name function, key
 * decoder and visual steps, with nullptr or -1 where the model has none. The rows refer to arrays
 * with static storage, so the pointers and spans handed out stay valid while the program runs.
 */
#include "decoders/Models.h"

#include "data/Dat_unit.h"
#include "decoders/ModelKeys.h"
#include "decoders/Rxfunc_unit.h"

namespace {
// Each number is an index into KeyResults and must stay below KeyResultCells (40).
constexpr int AspenCells[] = {11, 20, 19, 26, 21, 22};
constexpr int BirchCells[] = {13, 15, 23, 14, 16, 24, 26, 27, 28, 21, 22};
constexpr int CedarCells[] = {17, 18, 13, 15, 23, 14, 16, 24, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 11, 21, 22};
constexpr int LarchCells[] = {13, 14, 15, 16, 17, 18, 19, 24, 23, 20, 1,  2,  3, 4,
                              5,  6,  7,  8,  9,  10, 0,  11, 12, 26, 21, 25, 22};

constexpr int BirchKeyF1 = 13;
constexpr int BirchKeyF2 = 14;
constexpr int AspenPushToTalk = 21;
// The Larch's volume knob is drawn on the cell its key names call ON/OFF; a volume report marks
// the cell released.
constexpr int LarchKnobCell = 26;

// The three LCD steps share one control, so only the pattern number in detail tells them apart.
constexpr TVisualStepDef LarchSteps[] = {
    {"Red LED", "Is the LED lit red?", RunControl::RedLed, 0, false},
    {"Green LED", "Is the LED lit green?", RunControl::GreenLed, 0, false},
    {"Backlight", "Is the backlight on?", RunControl::Backlight, 0, false},
    {"LCD pattern 1", "Is the LCD clear?", RunControl::LcdTest, 0, false},
    {"LCD pattern 2", "Are all LCD dots on?", RunControl::LcdTest, 1, false},
    {"LCD pattern 3", "Does the LCD show the test pattern?", RunControl::LcdTest, 2, false},
    {"Icons", "Are all transmit icons shown?", RunControl::Icons, 0, false},
    {"Contrast readable", "Is the rotating arrow clear at this contrast?", RunControl::Contrast, 0, false},
};
constexpr TVisualStepDef BirchSteps[] = {
    {"Backlight (F1)", "Is the backlight on while F1 is held?", RunControl::None, BirchKeyF1, true},
    {"All segments (F2)", "Are all display segments on?", RunControl::None, BirchKeyF2, true},
};
constexpr TVisualStepDef CedarSteps[] = {
    {"Character set", "Are the characters shown correctly?", RunControl::CharSet, 0, false},
    {"Contrast readable", "Is the display readable at this contrast?", RunControl::Contrast, 0, false},
    {"ON/OFF key", "Does the jig's LED light at the ON/OFF key?", RunControl::RunStart, 0, false},
};
constexpr TVisualStepDef AspenSteps[] = {
    {"Push-to-talk digit", "Does the digit light while push-to-talk is held?", RunControl::None,
     AspenPushToTalk, true},
};

// Filled by position, so the values must follow the field order of TModel. Version 1 with minor 5
// becomes "V1.5" by the first format and "V1.05" by the Larch's. The Aspen has no keyReport
// because its keys arrive as head frames, which RxAspenKeyFrame decodes.
const TModel ModelRows[] = {
    {ModelAspen, "Aspen", FrameFormat::Head, 0, "V%d.%d", false, nullptr, AspenCells, AspenKeyName, -1,
     nullptr, nullptr, AspenSteps, false},
    {ModelBirch, "Birch", FrameFormat::Long, 5, "V%d.%d", false, nullptr, BirchCells, BirchKeyName, -1,
     nullptr, RxBirchKeyReport, BirchSteps, false},
    {ModelCedar, "Cedar", FrameFormat::Long, 2, "V%d.%d", true, nullptr, CedarCells, CedarKeyName, -1,
     nullptr, RxCedarKeyReport, CedarSteps, false},
    {ModelLarch, "Larch", FrameFormat::Long, 3, "V%d.%02d", true, LarchIdentified, LarchCells, LarchKeyName,
     LarchKnobCell, "Volume knob", RxLarchKeyReport, LarchSteps, true},
};
} // namespace

std::span<const TModel> Models() {
    return ModelRows;
}

const TModel* ModelOf(int32_t code) {
    for (const TModel& model : ModelRows)
        if (model.code == code) return &model;
    return nullptr;
}

const TModel* ModelOfUnitType(uint8_t unitType) {
    // The Aspen's row holds 0 for "reports none"; without this check a report with unit type 0
    // would be taken for an Aspen.
    if (unitType == 0) return nullptr;
    for (const TModel& model : ModelRows)
        if (model.identityUnitType == unitType) return &model;
    return nullptr;
}

std::span<const int> ModelKeyCells(int32_t code) {
    const TModel* model = ModelOf(code);
    // An unknown code gives an empty span, so a caller can loop over the result without a check.
    return model ? model->keyCells : std::span<const int>();
}
