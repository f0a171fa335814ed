#pragma once
// The paint calls of the decoders: what changes on the drawing of the unit under test, named by
// what it shows (the keys, the LED, a caption of the panel) rather than by the widget that shows
// it. The station installs a view over its jig's panels and main window; decoder tests install
// a recorder. Every default does nothing, so the decoders run with no window at all.
#include "decoders/TColor.h"

#include <cstdint>
#include <string_view>

class PanelView {
  public:
    virtual ~PanelView() = default;

    // Every key of the model's drawing takes the colour of its KeyResults cell.
    virtual void RepaintKeys(int32_t /*model*/) {}
    // The key coverage of every panel follows KeyResults (the keys themselves are repainted by
    // the decoder that changed the table).
    virtual void KeyCoverageChanged() {}
    // The Larch's LED, its volume knob, and the Cedar's ON/OFF key (which the jig's LED judges).
    virtual void PaintLarchLed(TColor /*colour*/) {}
    virtual void PaintLarchVolumeKnob(TColor /*colour*/) {}
    virtual void PaintCedarOnOffKey(TColor /*colour*/) {}
    // Every segment of the Aspen's drawn digit, and its decimal point.
    virtual void PaintAspenDigit(TColor /*colour*/) {}
    // Captions of the panels: Latin-1 text, shown as plain text. The version caption exists on
    // the Larch's and the Cedar's panels.
    virtual void ShowVersion(int32_t /*model*/, std::string_view /*text*/) {}
    virtual void ShowLarchVolume(std::string_view /*text*/) {}
    virtual void ShowLarchReadResult(std::string_view /*text*/) {}
    // Brings the model's panel forward: maximised, then shown.
    virtual void ShowPanel(int32_t /*model*/) {}
    // Sets the model's toolbar button down and raises the others, without a click handler.
    virtual void SetModelButtonDown(int32_t /*model*/) {}
};
