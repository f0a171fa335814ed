#include "decoders/Rxfunc_unit.h"

#include "data/Dat_unit.h"
#include "decoders/DecoderJig.h"
#include "decoders/Rxfunc_unit_Keys.h"
#include "decoders/SelectedModel.h"
#include "messages/Txfunc_unit.h"

#include <cstdio>
#include <string_view>

namespace {
// Unit type codes of the identity report.
constexpr uint8_t UnitTypeLarch = 3;
constexpr uint8_t UnitTypeCedar = 2;
constexpr uint8_t UnitTypeBirch = 5;

int32_t ReportedModel(uint8_t unitType) {
    switch (unitType) {
    case UnitTypeLarch: return ModelLarch;
    case UnitTypeCedar: return ModelCedar;
    case UnitTypeBirch: return ModelBirch;
    default: return ModelNone;
    }
}

void SelectReportedModel(TDecoderJig& jig, uint8_t unitType) {
    const int32_t model = ReportedModel(unitType);
    if (model == ModelNone) return;
    SetSelectedModel(jig, model);
    jig.Panels().ShowPanel(model);
}

void SetModelButtonDown(TDecoderJig& jig, int32_t model) {
    jig.Panels().SetModelButtonDown(model);
}

template <typename... Args>
void ShowVersion(TDecoderJig& jig, int32_t model, const char* format, Args... args) {
    char caption[32];
    const int n = std::snprintf(caption, sizeof caption, format, args...);
    jig.Panels().ShowVersion(model, std::string_view(caption, static_cast<size_t>(n)));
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

    switch (jig.Dat.SelectedModel) {
    case ModelLarch:
        SetModelButtonDown(jig, ModelLarch);
        SendText(jig, 1, 7, "       BkLight");
        SendText(jig, 1, 5, "           LCD");
        jig.Rxfunc.LarchVersionNumber = major * 100 + minor;
        ShowVersion(jig, ModelLarch, "Version: V%d.%02d ", major, minor);
        ClearLarchReadResult(jig);
        break;
    case ModelCedar:
        SetModelButtonDown(jig, ModelCedar);
        ShowVersion(jig, ModelCedar, "Version: V%d.%d ", major, minor);
        break;
    case ModelBirch: SetModelButtonDown(jig, ModelBirch); break;
    case ModelAspen: SetModelButtonDown(jig, ModelAspen); break;
    default: break;
    }
    jig.Events().UnitIdentified(ReportedModel(params[0]), major, minor);
}
