#pragma once
// A panel view that keeps what the decoders asked of the windows: the colour of every named
// shape and the caption of every named label, by model, the key colours of each model's last
// repaint, and the order of the calls that change no named item.
#include "data/Dat_unit.h"
#include "decoders/PanelView.h"
#include "decoders/Rxfunc_unit.h"

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RecordingPanelView : public PanelView {
  public:
    using Cells = std::array<TColor, KeyResultCells>;

    RecordingPanelView() { InstallPanelView(this); }
    ~RecordingPanelView() override { InstallPanelView(nullptr); }
    RecordingPanelView(const RecordingPanelView&) = delete;
    RecordingPanelView& operator=(const RecordingPanelView&) = delete;

    void RepaintKeys(int32_t model) override {
        Cells& cells = painted[model];
        for (int cell = 0; cell < KeyResultCells; ++cell)
            cells[static_cast<size_t>(cell)] = KeyColourOfCell(jig, cell);
        calls.push_back("Repaint " + std::to_string(model));
    }
    void SetShapeColour(int32_t model, const char* shape, TColor colour) override {
        shapes[{model, shape}] = colour;
    }
    void SetCaption(int32_t model, const char* label, std::string_view text) override {
        captions[{model, label}] = std::string(text);
    }
    void ShowPanel(int32_t model) override { calls.push_back("Show " + std::to_string(model)); }
    void SetModelButtonDown(int32_t model) override { calls.push_back("Button " + std::to_string(model)); }
    void KeyResultsChanged(TDecoderJig& jig) override { ++tableChanges; }

    // The colour of a shape, white (as every shape is made) until set.
    TColor Shape(int32_t model, const std::string& name) const {
        const auto it = shapes.find({model, name});
        return it == shapes.end() ? clWhite : it->second;
    }
    std::string Caption(int32_t model, const std::string& name) const {
        const auto it = captions.find({model, name});
        return it == captions.end() ? std::string() : it->second;
    }
    // The key colours of the model's last repaint; every cell white before the first.
    Cells Painted(int32_t model) const {
        const auto it = painted.find(model);
        if (it != painted.end()) return it->second;
        Cells white;
        white.fill(clWhite);
        return white;
    }
    // Every cell white but one.
    static Cells OnlyCell(int cell, TColor colour) {
        Cells cells;
        cells.fill(clWhite);
        cells[static_cast<size_t>(cell)] = colour;
        return cells;
    }
    std::vector<std::string> TakeCalls() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    std::map<std::pair<int32_t, std::string>, TColor> shapes;
    std::map<std::pair<int32_t, std::string>, std::string> captions;
    std::map<int32_t, Cells> painted;
    std::vector<std::string> calls;
    int tableChanges = 0;
};
