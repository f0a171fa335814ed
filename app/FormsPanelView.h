#pragma once
// The panel view over one jig's forms: its panels and its main window's model buttons. A panel
// that does not exist yet (the Aspen's before its first click) is left alone.
#include "decoders/PanelView.h"

#include <cstdint>

class TPanelForm;
class TStationJig;

class TFormsPanelView : public PanelView {
  public:
    explicit TFormsPanelView(TStationJig& owner) : jig(owner) {}

    void RepaintKeys(int32_t model) override;
    void KeyCoverageChanged() override;
    void PaintLarchLed(TColor colour) override;
    void PaintLarchVolumeKnob(TColor colour) override;
    void PaintCedarOnOffKey(TColor colour) override;
    void PaintAspenDigit(TColor colour) override;
    void ShowVersion(int32_t model, std::string_view text) override;
    void ShowLarchVolume(std::string_view text) override;
    void ShowLarchReadResult(std::string_view text) override;
    void ShowPanel(int32_t model) override;
    void SetModelButtonDown(int32_t model) override;

  private:
    void OutlineKeys(const TPanelForm& panel, int32_t model);

    TStationJig& jig;
};
