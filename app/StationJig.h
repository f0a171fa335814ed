#pragma once
// One jig of the station with its windows: the jig (outcome/Jig.h), the windows that belong to
// it under their own names, and the station's side of its seams (the stack's upcalls to the
// windows, the decoders' view of the panels). The windows reach their jig as a member; nothing
// one jig's windows do touches another jig.
#include "app/FormsPanelView.h"
#include "app/SaveTestRecord.h"
#include "app/StationBridge.h"
#include "outcome/Jig.h"

class TBench;
class TMF_Form_MainForm;
class TMON_Form_Monitor;
class TSET_Form_Setup;
class TTAspen_Form_Main;
class TTBirch_Form_Main;
class TTCedar_Form_Main;
class TTLarch_Form_Main;

class TStationJig : public TJig {
  public:
    // The seams are installed; the serial data module and the windows are made by CreateWindows
    // (or, in tests, by whoever plugs in a port of their own).
    TStationJig();
    ~TStationJig() override;

    // Start-up in its order: the serial data module over the Qt port and timers, the main window
    // (which loads the settings and hands the port its number), the hidden serial monitor, and
    // the Birch, Cedar and Larch panels, maximised, the Larch's in front and the others hidden
    // behind it (out of the focus chain, so that Tab never brings them forward).
    void CreateWindows();
    // Destroys the windows (the panels go with the main window) and the serial data module.
    void DestroyWindows();

    // The jig's panel of model, nullptr while it is not made (the Aspen's before its first click).
    QWidget* PanelOf(int32_t model) const;

    TMF_Form_MainForm* MF_Form_MainForm = nullptr;
    TMON_Form_Monitor* MON_Form_Monitor = nullptr;
    TSET_Form_Setup* SET_Form_Setup = nullptr;
    TTAspen_Form_Main* TAspen_Form_Main = nullptr;
    TTBirch_Form_Main* TBirch_Form_Main = nullptr;
    TTCedar_Form_Main* TCedar_Form_Main = nullptr;
    TTLarch_Form_Main* TLarch_Form_Main = nullptr;

    // The bench the jig is one of (nullptr for a jig made alone, as in tests), and whether it is
    // the first jig, whose port the settings file keeps; another's is in the bench's jig file.
    TBench* Bench = nullptr;
    bool FirstJig = true;

    StationBridge Bridge{*this};
    TFormsPanelView PanelViewOfForms{*this};
    // What the operator is asked on saving; tests put their own answers here.
    TestRecordPrompts Prompts;
};

// Who tests where: the operator the records settings name, else the logged-in user; the host
// name and the jig's port; the station's version.
TRun StationRunIdentity(const TDecoderJig& jig);
