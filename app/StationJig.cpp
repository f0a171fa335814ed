#include "app/StationJig.h"

#include "app/ABO_Form.h"
#include "app/MainForm.h"
#include "monitor/MON_Form.h"
#include "panels/TAspen_Form.h"
#include "panels/TBirch_Form.h"
#include "panels/TCedar_Form.h"
#include "panels/TLarch_Form.h"
#include "platform/MdiChild.h"
#include "platform/QtLinkTimer.h"
#include "platform/QtSerialPortComponent.h"
#include "records/StationRecords.h"

#include <QPushButton>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace {
template <typename Form> Form* MakeMaximisedPanel(TStationJig& jig) {
    auto* form = new Form(jig);
    jig.MF_Form_MainForm->AddPanel(form, Form::SubWindowFlags());
    ShowMaximisedChild(form);
    return form;
}
} // namespace

TStationJig::TStationJig() {
    InstallUpcalls(&Bridge);
    InstallPanelView(&PanelViewOfForms);
}

TStationJig::~TStationJig() {
    InstallPanelView(nullptr);
    InstallUpcalls(nullptr);
    DestroyWindows();
}

void TStationJig::CreateWindows() {
    MakeSerialModule(std::make_unique<QtSerialPortComponent>(), std::make_unique<QtLinkTimer>(),
                     std::make_unique<QtLinkTimer>(), std::make_unique<QtLinkTimer>());
    MF_Form_MainForm = new TMF_Form_MainForm(*this);
    MON_Form_Monitor = new TMON_Form_Monitor(*this);
    // The monitor's Stop closes the port (its own handler runs first).
    QObject::connect(MON_Form_Monitor->MON_Btn_Stop, &QPushButton::clicked, MF_Form_MainForm,
                     [this] { MF_Form_MainForm->ShowLinkStateOfClosedPort(); });
    MF_Form_MainForm->show();
    TBirch_Form_Main = MakeMaximisedPanel<TTBirch_Form_Main>(*this);
    TCedar_Form_Main = MakeMaximisedPanel<TTCedar_Form_Main>(*this);
    TLarch_Form_Main = MakeMaximisedPanel<TTLarch_Form_Main>(*this);
}

void TStationJig::DestroyWindows() {
    // Forgotten before they go, so that nothing reaches a window half destroyed. The panels are
    // children of the main window and go with it.
    TMF_Form_MainForm* mainForm = MF_Form_MainForm;
    TMON_Form_Monitor* monitor = MON_Form_Monitor;
    MF_Form_MainForm = nullptr;
    MON_Form_Monitor = nullptr;
    TAspen_Form_Main = nullptr;
    TBirch_Form_Main = nullptr;
    TCedar_Form_Main = nullptr;
    TLarch_Form_Main = nullptr;
    delete mainForm;
    delete monitor;
    COM_LVL0_Serial.reset();
}

QWidget* TStationJig::PanelOf(int32_t model) const {
    switch (model) {
    case ModelAspen: return TAspen_Form_Main;
    case ModelBirch: return TBirch_Form_Main;
    case ModelCedar: return TCedar_Form_Main;
    case ModelLarch: return TLarch_Form_Main;
    default: return nullptr;
    }
}

TRun StationRunIdentity(const TDecoderJig& jig) {
    TRun run;
    run.operatorName = StationRecords().Settings().operatorName;
    if (run.operatorName.isEmpty())
        if (const passwd* user = getpwuid(getuid())) run.operatorName = QString::fromLocal8Bit(user->pw_name);
    run.station = QStringLiteral("%1:COM%2").arg(QSysInfo::machineHostName()).arg(ComPortNumber(jig.Dat));
    run.stationVersion = QString::fromLatin1(StationVersion);
    return run;
}
