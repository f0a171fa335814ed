#include "decoders/Rxfunc_unit.h"

#include "data/Dat_unit.h"
#include "messages/Txfunc_unit.h"
#include "decoders/PanelView.h"
#include "decoders/Rxfunc_unit_Keys.h"
#include "decoders/SelectedModel.h"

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

void SelectReportedModel(uint8_t unitType) {
    const int32_t model = ReportedModel(unitType);
    if (model == ModelNone) return;
    SetSelectedModel(model);
    Panels().ShowPanel(model);
}

void SetModelButtonDown(int32_t model) {
    Panels().SetModelButtonDown(model);
}

template <typename... Args>
void SetVersionCaption(int32_t model, const char* label, const char* format, Args... args) {
    char caption[32];
    const int n = std::snprintf(caption, sizeof caption, format, args...);
    Panels().SetCaption(model, label, std::string_view(caption, static_cast<size_t>(n)));
}
} // namespace

void RxIdentityReport(const uint8_t* params) {
    const int major = params[1];
    const int minor = params[2];

    SelectReportedModel(params[0]);
    TxLcdControl(0, 1, 0, 16, 0);
    TxContrast(7);
    Rxfunc.LcdContrastLevel = 7;
    ResetKeyResults();
    Rxfunc.IdentityModel = Dat.SelectedModel;
    Rxfunc.IdentityMajor = major;
    Rxfunc.IdentityMinor = minor;

    switch (Dat.SelectedModel) {
    case ModelLarch:
        SetModelButtonDown(ModelLarch);
        SendText(1, 7, "       BkLight");
        SendText(1, 5, "           LCD");
        Rxfunc.LarchVersionNumber = major * 100 + minor;
        SetVersionCaption(ModelLarch, "TLarch_Lbl_Version", "Version: V%d.%02d ", major, minor);
        Panels().SetCaption(ModelLarch, "TLarch_Label_ReadResult", "Read Result");
        break;
    case ModelCedar:
        SetModelButtonDown(ModelCedar);
        SetVersionCaption(ModelCedar, "TCedar_Lbl_Version", "Version: V%d.%d ", major, minor);
        break;
    case ModelBirch: SetModelButtonDown(ModelBirch); break;
    case ModelAspen: SetModelButtonDown(ModelAspen); break;
    default: break;
    }
    Panels().UnitIdentified(ReportedModel(params[0]), major, minor);
}
