#pragma once
// A panel view that keeps what the decoders asked of the windows: the colour of every shape and
// the caption of every label they paint, by model and by the name the panel gives it, the key
// colours of each model's last repaint, and the order of the calls that change no named item.
// It also hears the run events, and counts the changes of the key table.
#include "data/Dat_unit.h"
#include "decoders/DecoderJig.h"
#include "decoders/PanelView.h"
#include "decoders/RunEvents.h"
#include "decoders/Rxfunc_unit.h"

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RecordingPanelView : public PanelView, public RunEvents {
  public:
    using Cells = std::array<TColor, KeyResultCells>;

    // Hears the run events too unless the jig's own run is to hear them.
    explicit RecordingPanelView(TDecoderJig& watched, bool hearRunEvents = true) : jig(watched) {
        jig.InstallPanelView(this);
        if (hearRunEvents) jig.InstallRunEvents(this);
    }
    ~RecordingPanelView() override {
        jig.InstallPanelView(nullptr);
        if (&jig.Events() == this) jig.InstallRunEvents(nullptr);
    }
    RecordingPanelView(const RecordingPanelView&) = delete;
    RecordingPanelView& operator=(const RecordingPanelView&) = delete;

    void RepaintKeys(int32_t model) override {
        Cells& cells = painted[model];
        for (int cell = 0; cell < KeyResultCells; ++cell)
            cells[static_cast<size_t>(cell)] = KeyColourOfCell(jig, cell);
        calls.push_back("Repaint " + std::to_string(model));
    }
    void PaintLarchLed(TColor colour) override { shapes[{ModelLarch, "TLarch_Shape_LED"}] = colour; }
    void PaintLarchVolumeKnob(TColor colour) override { shapes[{ModelLarch, "Shape25"}] = colour; }
    void PaintCedarOnOffKey(TColor colour) override { shapes[{ModelCedar, "Shape3"}] = colour; }
    void PaintAspenDigit(TColor colour) override {
        for (const char* segment :
             {"Shape2", "Shape6", "Shape7", "Shape8", "Shape10", "Shape11", "Shape13", "Shape15"})
            shapes[{ModelAspen, segment}] = colour;
    }
    void ShowVersion(int32_t model, std::string_view text) override {
        if (model == ModelLarch) captions[{model, "TLarch_Lbl_Version"}] = std::string(text);
        if (model == ModelCedar) captions[{model, "TCedar_Lbl_Version"}] = std::string(text);
    }
    void ShowLarchVolume(std::string_view text) override {
        captions[{ModelLarch, "TLarch_Lbl_Volume"}] = std::string(text);
    }
    void ShowLarchReadResult(std::string_view text) override {
        captions[{ModelLarch, "TLarch_Label_ReadResult"}] = std::string(text);
    }
    void ShowPanel(int32_t model) override { calls.push_back("Show " + std::to_string(model)); }
    void SetModelButtonDown(int32_t model) override { calls.push_back("Button " + std::to_string(model)); }
    void KeyResultsChanged() override { ++tableChanges; }
    void KeyCoverageChanged() override { ++coverageChanges; }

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
    int coverageChanges = 0;

  private:
    TDecoderJig& jig;
};
