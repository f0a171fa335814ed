/*
 * Moves a jig on to the next unit in a fixed order: the old run is settled, then the decoder's
 * state, the results and the panels are reset, and last the new run starts.
 */
#include "app/NextUnit.h"

#include "app/ModelPanels.h"
#include "app/SaveTestRecord.h"
#include "app/StationJig.h"
#include "decoders/Rxfunc_unit.h"
#include "panels/PanelForm.h"

void ShowPanelsAsAtStart(TStationJig& jig) {
    for (const TModelPanel& row : ModelPanels())
        if (TPanelForm* panel = row.form(jig)) panel->ShowStartUpState();
}

void StartNextUnit(TStationJig& jig, QWidget* parent, const QString& serial) {
    const int32_t model = jig.Run.Model() != ModelNone ? jig.Run.Model() : jig.Dat.SelectedModel;
    if (model == ModelNone) return;
    SettleUnsavedRun(jig, parent, [&jig, model, serial](bool settled) {
        if (!settled) return;
        jig.Rxfunc = TRxfuncUnit{};
        ResetKeyResults(jig);
        ClearLarchReadResult(jig);
        ShowPanelsAsAtStart(jig);
        jig.Run.Start(model, QString());
        // Follows Start, so that the number goes to the new run.
        if (!serial.isEmpty()) jig.Run.SetSerialNumber(serial);
    });
}
