#include "app/FormsPanelView.h"

#include "data/Dat_unit.h"
#include "app/MainForm.h"
#include "app/RunSession.h"
#include "panels/KeyCoverage.h"
#include "panels/PanelControls.h"
#include "decoders/Rxfunc_unit.h"
#include "panels/TAspen_Form.h"
#include "panels/TBirch_Form.h"
#include "panels/TCedar_Form.h"
#include "panels/TLarch_Form.h"
#include "platform/MdiChild.h"

#include <QLabel>
#include <QString>

#include <cstring>
#include <vector>

namespace {
// The shapes and labels the decoders name, by panel.
template <typename Form, typename Member> struct TNamed {
    const char* name;
    Member* Form::*member;
};
template <typename Form> using TNamedShape = TNamed<Form, TShape>;
template <typename Form> using TNamedLabel = TNamed<Form, QLabel>;

constexpr TNamedShape<TTLarch_Form_Main> LarchShapes[] = {
    {"Shape25", &TTLarch_Form_Main::Shape25},
    {"TLarch_Shape_LED", &TTLarch_Form_Main::TLarch_Shape_LED},
};
constexpr TNamedLabel<TTLarch_Form_Main> LarchLabels[] = {
    {"TLarch_Lbl_Volume", &TTLarch_Form_Main::TLarch_Lbl_Volume},
    {"TLarch_Lbl_Version", &TTLarch_Form_Main::TLarch_Lbl_Version},
    {"TLarch_Label_ReadResult", &TTLarch_Form_Main::TLarch_Label_ReadResult},
};
constexpr TNamedShape<TTCedar_Form_Main> CedarShapes[] = {{"Shape3", &TTCedar_Form_Main::Shape3}};
constexpr TNamedLabel<TTCedar_Form_Main> CedarLabels[] = {
    {"TCedar_Lbl_Version", &TTCedar_Form_Main::TCedar_Lbl_Version}};
constexpr TNamedShape<TTAspen_Form_Main> AspenShapes[] = {
    {"Shape2", &TTAspen_Form_Main::Shape2},   {"Shape6", &TTAspen_Form_Main::Shape6},
    {"Shape7", &TTAspen_Form_Main::Shape7},   {"Shape8", &TTAspen_Form_Main::Shape8},
    {"Shape10", &TTAspen_Form_Main::Shape10}, {"Shape11", &TTAspen_Form_Main::Shape11},
    {"Shape13", &TTAspen_Form_Main::Shape13}, {"Shape15", &TTAspen_Form_Main::Shape15},
};

template <typename Form, typename Member, size_t N>
Member* Find(const Form* form, const TNamed<Form, Member> (&table)[N], const char* name) {
    if (!form || !name) return nullptr;
    for (const auto& entry : table)
        if (std::strcmp(entry.name, name) == 0) return form->*entry.member;
    return nullptr;
}

TShape* ShapeOf(int32_t model, const char* name) {
    switch (model) {
    case ModelLarch: return Find(TLarch_Form_Main, LarchShapes, name);
    case ModelCedar: return Find(TCedar_Form_Main, CedarShapes, name);
    case ModelAspen: return Find(TAspen_Form_Main, AspenShapes, name);
    default: return nullptr;
    }
}

QLabel* LabelOf(int32_t model, const char* name) {
    switch (model) {
    case ModelLarch: return Find(TLarch_Form_Main, LarchLabels, name);
    case ModelCedar: return Find(TCedar_Form_Main, CedarLabels, name);
    default: return nullptr;
    }
}

QWidget* PanelOf(int32_t model) {
    switch (model) {
    case ModelAspen: return TAspen_Form_Main;
    case ModelBirch: return TBirch_Form_Main;
    case ModelCedar: return TCedar_Form_Main;
    case ModelLarch: return TLarch_Form_Main;
    default: return nullptr;
    }
}
} // namespace

const std::vector<TKeyShape>* KeyShapesOf(int32_t model) {
    switch (model) {
    case ModelAspen: return TAspen_Form_Main ? &TAspen_Form_Main->KeyShapes : nullptr;
    case ModelBirch: return TBirch_Form_Main ? &TBirch_Form_Main->KeyShapes : nullptr;
    case ModelCedar: return TCedar_Form_Main ? &TCedar_Form_Main->KeyShapes : nullptr;
    case ModelLarch: return TLarch_Form_Main ? &TLarch_Form_Main->KeyShapes : nullptr;
    default: return nullptr;
    }
}

void TFormsPanelView::RepaintKeys(int32_t model) {
    if (const std::vector<TKeyShape>* shapes = KeyShapesOf(model))
        for (const TKeyShape& key : *shapes)
            key.shape->setBrushColor(KeyColourOfCell(key.cell));
}

void TFormsPanelView::SetShapeColour(int32_t model, const char* shape, TColor colour) {
    if (TShape* s = ShapeOf(model, shape)) s->setBrushColor(colour);
}

void TFormsPanelView::SetCaption(int32_t model, const char* label, std::string_view text) {
    if (QLabel* l = LabelOf(model, label))
        ::SetCaption(l, QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void TFormsPanelView::ShowPanel(int32_t model) {
    ShowMaximisedChild(PanelOf(model));
}

void TFormsPanelView::SetModelButtonDown(int32_t model) {
    if (MF_Form_MainForm) MF_Form_MainForm->SetModelButtonDown(model);
}

void TFormsPanelView::KeyResultsChanged() {
    ::KeyResultsChanged();
    StationRun().KeyResultsChanged();
}

void TFormsPanelView::UnitIdentified(int32_t model, int major, int minor) {
    StationRun().UnitIdentified(model, UnitVersionText(model, major, minor));
}

void TFormsPanelView::MemoryReadBack(std::string_view text) {
    StationRun().EepromReadBack(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}
