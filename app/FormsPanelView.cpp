/*
 * Shows the state of one jig's run on its forms: key fills, key outlines, lamps, captions and the
 * pressed model button. Each method looks its form up through the jig at the moment of the call,
 * so a form made later is picked up without any registration. Fills come from the jig's key
 * colours, while outlines are worked out afresh from the run's steps at each change of coverage.
 */
#include "app/FormsPanelView.h"

#include "app/MainForm.h"
#include "app/ModelPanels.h"
#include "app/StationJig.h"
#include "outcome/RunSession.h"
#include "panels/KeyCoverage.h"
#include "panels/PanelControls.h"
#include "panels/TAspen_Form.h"
#include "panels/TBirch_Form.h"
#include "panels/TCedar_Form.h"
#include "panels/TLarch_Form.h"
#include "platform/MdiChild.h"

#include <QLabel>
#include <QString>

#include <vector>

namespace {
constexpr int FailedOutlineWidth = 3;
constexpr int StillToPressOutlineWidth = 2;

void ShowCaption(QLabel* label, std::string_view text) {
    // A string_view need not end in a zero byte, so its length is passed along.
    if (label) SetCaption(label, QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}
} // namespace

void TFormsPanelView::RepaintKeys(int32_t model) {
    if (const TPanelForm* panel = PanelFormOf(jig, model))
        for (const TKeyShape& key : panel->KeyShapes)
            key.shape->setBrushColor(KeyColourOfCell(jig, key.cell));
}

void TFormsPanelView::KeyCoverageChanged() {
    // Goes over the panels of all models, not just the run's, so that outlines left on another
    // model's drawing are put back to black.
    for (const TModelPanel& row : ModelPanels())
        if (const TPanelForm* panel = row.form(jig)) {
            panel->KeyCoverage->Update();
            OutlineKeys(*panel, row.model);
        }
}

// The keys' outlines on the drawing of the run's model: a key the operator failed in red, and
// while the run is open the last few keys still to press (those the coverage label names) in
// blue; every other outline as drawn. The keys' fill colours stay those of the key table.
void TFormsPanelView::OutlineKeys(const TPanelForm& panel, int32_t model) {
    const TRunTracker* current = jig.Run.Current();
    // Null when there is no run or it belongs to another model; no key then counts as failed or
    // left to press, and all outlines are drawn plain.
    const TRun* run = current && current->Model() == model ? &current->Run() : nullptr;
    const std::bitset<KeyResultCells> working = CellsSeenWorking(run);
    std::bitset<KeyResultCells> failed;
    // The cell is checked against the table first, because bitset::set throws for a position
    // outside it.
    if (run)
        for (const TRunStep& step : run->steps)
            if (step.kind == StepKind::Key && step.result == StepResult::Failed && step.cell >= 0 &&
                step.cell < KeyResultCells)
                failed.set(static_cast<size_t>(step.cell));
    // With 20 keys on the drawing and 18 seen working, 2 are left; they get their blue outline if
    // KeysNamedWhenLeft is at least 2 and the run is not saved yet.
    const int left = KeyCount(panel.KeyShapes) - KeysSeenWorking(panel.KeyShapes, working);
    const bool showLeft = run && !jig.Run.IsSaved() && left > 0 && left <= KeysNamedWhenLeft;
    for (const TKeyShape& key : panel.KeyShapes) {
        const auto cell = static_cast<size_t>(key.cell);
        // A negative cell turns into a huge size_t in the line above, so this test must come
        // before each use of the bitsets.
        const bool inTable = key.cell >= 0 && key.cell < KeyResultCells;
        // Tested before the blue case, as a failed key that has not been seen working would meet
        // both conditions.
        if (inTable && failed.test(cell)) {
            key.shape->setPenColor(clRed);
            key.shape->setPenWidth(FailedOutlineWidth);
        } else if (inTable && showLeft && !working.test(cell)) {
            key.shape->setPenColor(clBlue);
            key.shape->setPenWidth(StillToPressOutlineWidth);
        } else {
            // Colour and width are both set back, so an outline from an earlier call does not
            // linger once its key works.
            key.shape->setPenColor(clBlack);
            key.shape->setPenWidth(1);
        }
    }
}

void TFormsPanelView::PaintLarchLed(TColor colour) {
    if (jig.TLarch_Form_Main) jig.TLarch_Form_Main->TLarch_Shape_LED->setBrushColor(colour);
}

void TFormsPanelView::PaintLarchVolumeKnob(TColor colour) {
    if (jig.TLarch_Form_Main) jig.TLarch_Form_Main->Shape25->setBrushColor(colour);
}

void TFormsPanelView::PaintCedarOnOffKey(TColor colour) {
    if (jig.TCedar_Form_Main) jig.TCedar_Form_Main->Shape3->setBrushColor(colour);
}

void TFormsPanelView::PaintAspenDigit(TColor colour) {
    // The digit is a set of separate shapes, all given the same colour; before the panel is made
    // there is nothing to paint.
    if (jig.TAspen_Form_Main)
        for (TShape* segment : jig.TAspen_Form_Main->DigitShapes)
            segment->setBrushColor(colour);
}

void TFormsPanelView::ShowVersion(int32_t model, std::string_view text) {
    if (const TPanelForm* panel = PanelFormOf(jig, model)) ShowCaption(panel->VersionLabel(), text);
}

void TFormsPanelView::ShowLarchVolume(std::string_view text) {
    if (jig.TLarch_Form_Main) ShowCaption(jig.TLarch_Form_Main->TLarch_Lbl_Volume, text);
}

void TFormsPanelView::ShowLarchReadResult(std::string_view text) {
    if (jig.TLarch_Form_Main) ShowCaption(jig.TLarch_Form_Main->TLarch_Label_ReadResult, text);
}

void TFormsPanelView::ShowPanel(int32_t model) {
    ShowMaximisedChild(jig.PanelOf(model));
}

void TFormsPanelView::SetModelButtonDown(int32_t model) {
    if (jig.MF_Form_MainForm) jig.MF_Form_MainForm->SetModelButtonDown(model);
}
