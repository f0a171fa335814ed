#include "app/FormsPanelView.h"

#include "app/MainForm.h"
#include "app/ModelPanels.h"
#include "app/StationJig.h"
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
void ShowCaption(QLabel* label, std::string_view text) {
    if (label) SetCaption(label, QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}
} // namespace

void TFormsPanelView::RepaintKeys(int32_t model) {
    if (const TPanelForm* panel = PanelFormOf(jig, model))
        for (const TKeyShape& key : panel->KeyShapes)
            key.shape->setBrushColor(KeyColourOfCell(jig, key.cell));
}

void TFormsPanelView::KeyCoverageChanged() {
    for (const TModelPanel& row : ModelPanels())
        if (const TPanelForm* panel = row.form(jig)) panel->KeyCoverage->Update();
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
