/*
 * Keeps one table with a row per model, through which callers make, look up or drop a panel by its
 * model code without naming the panel's class. Making a panel stores its pointer in the jig,
 * looking it up reads that same pointer and forgetting sets it to null, so the table itself holds
 * no state.
 */
#include "app/ModelPanels.h"

#include "app/MainForm.h"
#include "app/StationJig.h"
#include "data/Dat_unit.h"
#include "panels/TAspen_Form.h"
#include "panels/TBirch_Form.h"
#include "panels/TCedar_Form.h"
#include "panels/TLarch_Form.h"

namespace {
// Adds the panel to the jig's main window, so that window must already be set in the jig.
template <typename Form> Form* MakePanel(TStationJig& jig) {
    auto* form = new Form(jig);
    jig.MF_Form_MainForm->AddPanel(form, Form::SubWindowFlags());
    return form;
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointers of a
// row.
const TModelPanel Rows[] = {
    {ModelAspen, false, [](TStationJig& jig) { jig.TAspen_Form_Main = MakePanel<TTAspen_Form_Main>(jig); },
     [](const TStationJig& jig) -> TPanelForm* { return jig.TAspen_Form_Main; },
     [](TStationJig& jig) { jig.TAspen_Form_Main = nullptr; }},
    {ModelBirch, true, [](TStationJig& jig) { jig.TBirch_Form_Main = MakePanel<TTBirch_Form_Main>(jig); },
     [](const TStationJig& jig) -> TPanelForm* { return jig.TBirch_Form_Main; },
     [](TStationJig& jig) { jig.TBirch_Form_Main = nullptr; }},
    {ModelCedar, true, [](TStationJig& jig) { jig.TCedar_Form_Main = MakePanel<TTCedar_Form_Main>(jig); },
     [](const TStationJig& jig) -> TPanelForm* { return jig.TCedar_Form_Main; },
     [](TStationJig& jig) { jig.TCedar_Form_Main = nullptr; }},
    {ModelLarch, true, [](TStationJig& jig) { jig.TLarch_Form_Main = MakePanel<TTLarch_Form_Main>(jig); },
     [](const TStationJig& jig) -> TPanelForm* { return jig.TLarch_Form_Main; },
     [](TStationJig& jig) { jig.TLarch_Form_Main = nullptr; }},
};
} // namespace

std::span<const TModelPanel> ModelPanels() {
    return Rows;
}

const TModelPanel* ModelPanelOf(int32_t model) {
    for (const TModelPanel& row : Rows)
        if (row.model == model) return &row;
    return nullptr;
}

// Null has two meanings here: a code without a row, or a model whose panel is not made yet.
TPanelForm* PanelFormOf(const TStationJig& jig, int32_t model) {
    const TModelPanel* row = ModelPanelOf(model);
    return row ? row->form(jig) : nullptr;
}
