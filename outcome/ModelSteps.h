#pragma once
// The steps a model's run needs: each of its keys seen pressed and released, the tests that need
// the operator's eyes, and for the Larch the EEPROM write and read-back.
#include "outcome/Run.h"

#include <cstdint>
#include <vector>

// What the operator works on the station that asks a visual question. Unit keys that ask one
// (the Birch's F1 and F2, the Aspen's push-to-talk) are named by their cell instead.
enum class RunControl {
    None,
    RedLed,
    GreenLed,
    Backlight,
    LcdTest, // with the pattern shown: 0, 1 or 2
    Icons,
    Contrast,
    CharSet,
    RunStart, // asked as soon as the run starts
};

struct TVisualStepDef {
    int32_t model;
    const char* name;
    const char* question;
    RunControl control;
    int detail; // the LCD pattern for LcdTest, the key's cell for a unit key, else 0
    bool byKey; // asked when the unit's key of cell `detail` is pressed
};

// Every visual step of every model, in the order they are listed.
const std::vector<TVisualStepDef>& VisualStepDefs();

// The model's name as records keep it ("Larch"), or empty for no model.
QString ModelName(int32_t model);

// The steps of a model: one key step per distinct cell of keyCells (the cells of the panel's
// key shapes) in cell order, then the model's visual steps, then the EEPROM step of the Larch.
std::vector<TRunStep> StepsForModel(int32_t model, const std::vector<int>& keyCells);

// The Larch's EEPROM step.
constexpr const char* EepromStepName = "EEPROM";
