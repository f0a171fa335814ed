/*
 * Handles the unit's identity report: byte 0 picks the model and opens its panel, bytes 1 and 2
 * are the version. It then sends the LCD and contrast commands, clears the key results, records
 * the identity and ends with the steps particular to the model. Dat.SelectedModel carries the
 * choice from the first switch to the second, so the selection has to come first.
 */
#include "panels/Rxfunc_unit.h"

#include "app/Dat_unit.h"
#include "app/MainForm.h"
#include "messages/Txfunc_unit.h"
#include "panels/PanelControls.h"
#include "panels/Rxfunc_unit_Keys.h"
#include "panels/TBirch_Form.h"
#include "panels/TCedar_Form.h"
#include "panels/TLarch_Form.h"
#include "platform/MdiChild.h"

#include <QLabel>
#include <QString>

namespace {
// Unit type codes of the identity report.
constexpr uint8_t UnitTypeLarch = 3;
constexpr uint8_t UnitTypeCedar = 2;
constexpr uint8_t UnitTypeBirch = 5;

void SelectReportedModel(uint8_t unitType) {
    switch (unitType) {
    case UnitTypeLarch:
        Dat.SelectedModel = ModelLarch;
        ShowMaximisedChild(TLarch_Form_Main);
        break;
    case UnitTypeCedar:
        Dat.SelectedModel = ModelCedar;
        ShowMaximisedChild(TCedar_Form_Main);
        break;
    case UnitTypeBirch:
        Dat.SelectedModel = ModelBirch;
        ShowMaximisedChild(TBirch_Form_Main);
        break;
    // An unknown code leaves the earlier selection in place, and the rest of the report is then
    // handled for that model.
    default: break;
    }
}

void SetModelButtonDown(int model) {
    if (MF_Form_MainForm) MF_Form_MainForm->SetModelButtonDown(model);
}
} // namespace

void RxIdentityReport(const uint8_t* params) {
    const int major = params[1];
    const int minor = params[2];

    SelectReportedModel(params[0]);
    TxLcdControl(0, 1, 0, 16, 0);
    TxContrast(7);
    // Keeps the stored level equal to the contrast just sent.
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
        // Major 2 and minor 5 give 205, shown as "V2.05"; the Cedar caption does not pad and would
        // show "V2.5".
        Rxfunc.LarchVersionNumber = major * 100 + minor;
        if (TLarch_Form_Main) {
            SetCaption(TLarch_Form_Main->TLarch_Lbl_Version,
                       QString::asprintf("Version: V%d.%02d ", major, minor));
            SetCaption(TLarch_Form_Main->TLarch_Label_ReadResult, QStringLiteral("Read Result"));
        }
        break;
    case ModelCedar:
        SetModelButtonDown(ModelCedar);
        if (TCedar_Form_Main)
            SetCaption(TCedar_Form_Main->TCedar_Lbl_Version,
                       QString::asprintf("Version: V%d.%d ", major, minor));
        break;
    case ModelBirch: SetModelButtonDown(ModelBirch); break;
    // No type code above selects this model, so this case runs only if it was selected before the
    // report came.
    case ModelAspen: SetModelButtonDown(ModelAspen); break;
    default: break;
    }
}
