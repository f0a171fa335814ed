#include "app/Station.h"

#include "app/FormsPanelView.h"
#include "app/MainForm.h"
#include "app/RunSession.h"
#include "app/StationBridge.h"
#include "records/StationRecords.h"
#include "comms/COM_LVL00.h"
#include "messages/Com_lvl2.h"
#include "monitor/MON_Form.h"
#include "decoders/Rxfunc_unit.h"
#include "panels/TAspen_Form.h"
#include "panels/TBirch_Form.h"
#include "panels/TCedar_Form.h"
#include "panels/TLarch_Form.h"
#include "platform/MdiChild.h"
#include "platform/MessageBoxes.h"
#include "platform/QtLinkTimer.h"
#include "platform/QtSerialPortComponent.h"
#include "platform/SingleInstanceLock.h"
#include "platform/VelmarApplication.h"

#include <QApplication>
#include <QPushButton>

#include <memory>

const char* const AlreadyRunningMessage = "Application Already Running";
const char* const LockUnusableNote =
    "\nThe station starts without it, so it cannot tell whether another copy runs.";

namespace {
StationBridge bridge;
TFormsPanelView panelView;

template <typename Form> Form* MakeMaximisedPanel() {
    auto* form = new Form();
    MF_Form_MainForm->AddPanel(form, Form::SubWindowFlags());
    ShowMaximisedChild(form);
    return form;
}
} // namespace

void CreateStation() {
    // The seams between the layers: the stack's calls to the windows, the link's table into
    // the message layer, the decoders, and the decoders' view of the panels.
    InstallUpcalls(&bridge);
    MsgInstallLinkTable();
    InstallRxDecoders();
    InstallPanelView(&panelView);
    COM_LVL0_Serial =
        new TCOM_LVL0_Serial(std::make_unique<QtSerialPortComponent>(), std::make_unique<QtLinkTimer>(),
                             std::make_unique<QtLinkTimer>(), std::make_unique<QtLinkTimer>());
    MF_Form_MainForm = new TMF_Form_MainForm();
    MON_Form_Monitor = new TMON_Form_Monitor();
    // The monitor's Stop closes the port (its own handler runs first).
    QObject::connect(MON_Form_Monitor->MON_Btn_Stop, &QPushButton::clicked, MF_Form_MainForm,
                     [] { MF_Form_MainForm->ShowLinkStateOfClosedPort(); });
    MF_Form_MainForm->show();
    TBirch_Form_Main = MakeMaximisedPanel<TTBirch_Form_Main>();
    TCedar_Form_Main = MakeMaximisedPanel<TTCedar_Form_Main>();
    TLarch_Form_Main = MakeMaximisedPanel<TTLarch_Form_Main>();
}

void DestroyStation() {
    InstallPanelView(nullptr);
    InstallUpcalls(nullptr);
    // The panels are children of the main window and go with it.
    delete MF_Form_MainForm;
    MF_Form_MainForm = nullptr;
    TAspen_Form_Main = nullptr;
    TBirch_Form_Main = nullptr;
    TCedar_Form_Main = nullptr;
    TLarch_Form_Main = nullptr;
    delete MON_Form_Monitor;
    MON_Form_Monitor = nullptr;
    delete COM_LVL0_Serial;
    COM_LVL0_Serial = nullptr;
    ResetStationRun();
    ResetStationRecords();
}

int RunStation() {
    SingleInstanceLock lock(QString::fromLatin1(SingleInstanceName));
    switch (lock.TryAcquire()) {
    case SingleInstanceLock::Outcome::Acquired: break;
    case SingleInstanceLock::Outcome::HeldByAnotherCopy:
        ShowMessageBox(MessageKind::Plain, QString::fromLatin1(ApplicationTitle),
                       QString::fromLatin1(AlreadyRunningMessage));
        return 0;
    case SingleInstanceLock::Outcome::PlaceUnusable:
        // Nobody holds a lock that cannot be made: the station runs, and the operator learns
        // what to mend. A second copy still cannot take the port that this one has open.
        ShowMessageBox(MessageKind::Error, QString::fromLatin1(ApplicationTitle),
                       lock.Problem() + QString::fromLatin1(LockUnusableNote));
        break;
    }
    try {
        CreateStation();
        QApplication::exec();
    } catch (...) {
        ReportException(std::current_exception());
    }
    DestroyStation();
    lock.Release();
    return 0;
}
