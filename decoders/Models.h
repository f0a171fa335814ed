#pragma once
// One row per model: every fact of a model that the station below its windows keeps, in one
// place. The frame format and the key decoder follow the selected model from here, the identity
// report finds its model and version format here, a run takes its name, key steps and visual
// steps from here. A model's panel is the windows' side (app/ModelPanels.h).
#include "comms/FrameFormat.h"

#include <cstdint>
#include <span>

struct TDecoderJig;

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
    const char* name;
    const char* question;
    RunControl control;
    int detail; // the LCD pattern for LcdTest, the key's cell for a unit key, else 0
    bool byKey; // asked when the unit's key of cell `detail` is pressed
};

struct TModel {
    int32_t code;     // ModelLarch, ...: the value of TDatUnit::SelectedModel
    const char* name; // as the records keep it and the main window's button says it: "Larch"
    FrameFormat frames;
    // The unit type code its identity report carries; 0 for a model that reports none.
    uint8_t identityUnitType;
    // The reported version as the run keeps it and the panel shows it ("V%d.%02d": the Larch's
    // minor number always in two digits), and whether its panel has a caption for it.
    const char* versionFormat;
    bool panelShowsVersion;
    // What the identity report does beyond choosing the model and showing the version; nullptr
    // for nothing.
    void (*identified)(TDecoderJig& jig, int major, int minor);
    // The cells of its keys in the order of its drawing, and the name of the key of a cell as
    // echoed on the unit's display (nullptr for a cell it has no key for).
    std::span<const int> keyCells;
    const char* (*keyName)(int cell);
    // A cell the drawing shows as a knob, whose step the run names knobStepName; -1 for none.
    int knobCell;
    const char* knobStepName;
    // The decoder of its key reports in long frames; nullptr when it sends none.
    void (*keyReport)(TDecoderJig& jig, const uint8_t* params);
    // The steps that need the operator's eyes, in the order the run lists them.
    std::span<const TVisualStepDef> visualSteps;
    // Its run ends with the EEPROM write and read-back.
    bool eepromStep;
};

// Every model, in the order of the main window's buttons.
std::span<const TModel> Models();
// The row of a model code; nullptr for ModelNone and any other code.
const TModel* ModelOf(int32_t code);
// The row of the model an identity report names; nullptr for a unit type of none.
const TModel* ModelOfUnitType(uint8_t unitType);
