#pragma once
// Each model's panel in a jig's windows, one row per model of decoders/Models.h: how it is made
// and where the jig keeps it. The main window's model buttons, the panel view and the jig reach
// every panel through these rows.
#include <cstdint>
#include <span>

class TPanelForm;
class TStationJig;

struct TModelPanel {
    int32_t model;
    // Made with the main window, maximised, in the order of the rows; the others when chosen.
    bool madeAtStart;
    // Makes the panel as a child window of the jig's main window and keeps it in the jig.
    void (*make)(TStationJig& jig);
    // The panel, or nullptr before it is made.
    TPanelForm* (*form)(const TStationJig& jig);
    // The jig lets go of the panel (its main window is going and takes the panel with it).
    void (*forget)(TStationJig& jig);
};

std::span<const TModelPanel> ModelPanels();
// The row of a model; nullptr for ModelNone and any other code.
const TModelPanel* ModelPanelOf(int32_t model);
// The panel of a model, or nullptr.
TPanelForm* PanelFormOf(const TStationJig& jig, int32_t model);
