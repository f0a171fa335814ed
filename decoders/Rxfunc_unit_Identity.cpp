#include "decoders/Rxfunc_unit.h"

#include "data/Dat_unit.h"
#include "decoders/DecoderJig.h"
#include "decoders/Models.h"
#include "decoders/SelectedModel.h"
#include "messages/Txfunc_unit.h"

#include <cstdio>
#include <string_view>

namespace {
int32_t ReportedModel(uint8_t unitType) {
    const TModel* model = ModelOfUnitType(unitType);
    return model ? model->code : ModelNone;
}

void SelectReportedModel(TDecoderJig& jig, uint8_t unitType) {
    const int32_t model = ReportedModel(unitType);
    if (model == ModelNone) return;
    SetSelectedModel(jig, model);
    jig.Panels().ShowPanel(model);
}

// "Version: V2.03 ", in the model's version format.
void ShowVersion(TDecoderJig& jig, const TModel& model, int major, int minor) {
    char version[16];
    std::snprintf(version, sizeof version, model.versionFormat, major, minor);
    char caption[32];
    const int n = std::snprintf(caption, sizeof caption, "Version: %s ", version);
    jig.Panels().ShowVersion(model.code, std::string_view(caption, static_cast<size_t>(n)));
}
} // namespace

void RxIdentityReport(TDecoderJig& jig, const uint8_t* params) {
    const int major = params[1];
    const int minor = params[2];

    SelectReportedModel(jig, params[0]);
    TxLcdControl(jig, 0, 1, 0, 16, 0);
    TxContrast(jig, 7);
    jig.Rxfunc.LcdContrastLevel = 7;
    ResetKeyResults(jig);

    // What follows is the selected model's: the one reported, or the one chosen before a report
    // of a unit type the station does not know.
    if (const TModel* selected = ModelOf(jig.Dat.SelectedModel)) {
        jig.Panels().SetModelButtonDown(selected->code);
        if (selected->identified) selected->identified(jig, major, minor);
        if (selected->panelShowsVersion) ShowVersion(jig, *selected, major, minor);
    }
    jig.Events().UnitIdentified(ReportedModel(params[0]), major, minor);
}
