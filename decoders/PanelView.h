#pragma once
// The one way the decoders reach the windows. The application installs a view over the real
// panels and main window at start-up; decoder tests install a recorder. Every default does
// nothing, so the decoders run with no window at all. Shapes and labels are named as the panels
// name their members ("Shape25", "TLarch_Lbl_Volume").
#include "decoders/TColor.h"

#include <cstdint>
#include <string_view>

class PanelView {
  public:
    virtual ~PanelView() = default;

    // Every key shape of the model's panel takes the colour of its KeyResults cell.
    virtual void RepaintKeys(int32_t /*model*/) {}
    // The brush colour of one shape of the model's panel.
    virtual void SetShapeColour(int32_t /*model*/, const char* /*shape*/, TColor /*colour*/) {}
    // The caption of one label of the model's panel: Latin-1 text, shown as plain text.
    virtual void SetCaption(int32_t /*model*/, const char* /*label*/, std::string_view /*text*/) {}
    // Brings the model's panel forward: maximised, then shown.
    virtual void ShowPanel(int32_t /*model*/) {}
    // Sets the model's toolbar button down and raises the others, without a click handler.
    virtual void SetModelButtonDown(int32_t /*model*/) {}
    // KeyResults has changed: what follows the table at once (the key coverage) catches up. The
    // key shapes are repainted by the decoder that changed the table.
    virtual void KeyResultsChanged() {}
    // A unit has told its model and version: the test of a new unit starts.
    virtual void UnitIdentified(int32_t /*model*/, int /*major*/, int /*minor*/) {}
    // What the unit read back from its memory (the Larch's EEPROM test), as text.
    virtual void MemoryReadBack(std::string_view /*text*/) {}
};

// The installed view (a do-nothing one until something is installed).
PanelView& Panels();
// Installs view (not owned); nullptr goes back to the do-nothing one.
void InstallPanelView(PanelView* view);
