#pragma once
// The panel view over the real forms: the four panels through their global pointers and the
// main window's model buttons. A panel that does not exist yet (the Aspen's before its first
// click) is left alone.
#include "decoders/PanelView.h"
#include "panels/TShape.h"

#include <vector>

// The key table of a model's panel, nullptr for a panel that does not exist (yet).
const std::vector<TKeyShape>* KeyShapesOf(int32_t model);

class TFormsPanelView : public PanelView {
  public:
    void RepaintKeys(int32_t model) override;
    void SetShapeColour(int32_t model, const char* shape, TColor colour) override;
    void SetCaption(int32_t model, const char* label, std::string_view text) override;
    void ShowPanel(int32_t model) override;
    void SetModelButtonDown(int32_t model) override;
    void KeyResultsChanged() override;
    void UnitIdentified(int32_t model, int major, int minor) override;
    void MemoryReadBack(std::string_view text) override;
};
