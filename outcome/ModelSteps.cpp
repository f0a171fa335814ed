#include "outcome/ModelSteps.h"

#include "data/Dat_unit.h"
#include "decoders/Rxfunc_unit.h"

#include <algorithm>

namespace {
const char* KeyNameOf(int32_t model, int cell) {
    switch (model) {
    case ModelAspen: return AspenKeyName(cell);
    case ModelBirch: return BirchKeyName(cell);
    case ModelCedar: return CedarKeyName(cell);
    case ModelLarch: return LarchKeyName(cell);
    default: return nullptr;
    }
}

constexpr int BirchKeyF1 = 13;
constexpr int BirchKeyF2 = 14;
constexpr int AspenPushToTalk = 21;
// The Larch's volume knob is drawn on the cell its key names call ON/OFF; a volume report marks
// the cell released, so the record names the step after the knob.
constexpr int LarchKnobCell = 26;
} // namespace

const std::vector<TVisualStepDef>& VisualStepDefs() {
    static const std::vector<TVisualStepDef> defs = {
        {ModelLarch, "Red LED", "Is the LED lit red?", RunControl::RedLed, 0, false},
        {ModelLarch, "Green LED", "Is the LED lit green?", RunControl::GreenLed, 0, false},
        {ModelLarch, "Backlight", "Is the backlight on?", RunControl::Backlight, 0, false},
        {ModelLarch, "LCD pattern 1", "Is the LCD clear?", RunControl::LcdTest, 0, false},
        {ModelLarch, "LCD pattern 2", "Are all LCD dots on?", RunControl::LcdTest, 1, false},
        {ModelLarch, "LCD pattern 3", "Does the LCD show the test pattern?", RunControl::LcdTest, 2, false},
        {ModelLarch, "Icons", "Are all transmit icons shown?", RunControl::Icons, 0, false},
        {ModelLarch, "Contrast readable", "Is the rotating arrow clear at this contrast?",
         RunControl::Contrast, 0, false},
        {ModelBirch, "Backlight (F1)", "Is the backlight on while F1 is held?", RunControl::None, BirchKeyF1,
         true},
        {ModelBirch, "All segments (F2)", "Are all display segments on?", RunControl::None, BirchKeyF2, true},
        {ModelCedar, "Character set", "Are the characters shown correctly?", RunControl::CharSet, 0, false},
        {ModelCedar, "Contrast readable", "Is the display readable at this contrast?", RunControl::Contrast,
         0, false},
        {ModelCedar, "ON/OFF key", "Does the jig's LED light at the ON/OFF key?", RunControl::RunStart, 0,
         false},
        {ModelAspen, "Push-to-talk digit", "Does the digit light while push-to-talk is held?",
         RunControl::None, AspenPushToTalk, true},
    };
    return defs;
}

QString ModelName(int32_t model) {
    switch (model) {
    case ModelAspen: return QStringLiteral("Aspen");
    case ModelBirch: return QStringLiteral("Birch");
    case ModelCedar: return QStringLiteral("Cedar");
    case ModelLarch: return QStringLiteral("Larch");
    default: return {};
    }
}

std::vector<TRunStep> StepsForModel(int32_t model, const std::vector<int>& keyCells) {
    std::vector<TRunStep> steps;
    std::vector<int> cells;
    for (int cell : keyCells)
        if (cell >= 0 && cell < KeyResultCells) cells.push_back(cell);
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    for (int cell : cells) {
        const char* name =
            model == ModelLarch && cell == LarchKnobCell ? "Volume knob" : KeyNameOf(model, cell);
        TRunStep step;
        step.name = name ? QString::fromLatin1(name).trimmed() : QStringLiteral("Key %1").arg(cell);
        step.kind = StepKind::Key;
        step.cell = cell;
        steps.push_back(step);
    }
    for (const TVisualStepDef& def : VisualStepDefs()) {
        if (def.model != model) continue;
        TRunStep step;
        step.name = QString::fromLatin1(def.name);
        step.kind = StepKind::Visual;
        step.question = QString::fromLatin1(def.question);
        steps.push_back(step);
    }
    if (model == ModelLarch) {
        TRunStep step;
        step.name = QString::fromLatin1(EepromStepName);
        step.kind = StepKind::Eeprom;
        steps.push_back(step);
    }
    return steps;
}
