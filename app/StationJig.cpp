#include "app/StationJig.h"

#include "app/ABO_Form.h"
#include "app/MainForm.h"
#include "app/ModelPanels.h"
#include "monitor/MON_Form.h"
#include "panels/PanelForm.h"
#include "platform/MdiChild.h"
#include "platform/QtLinkTimer.h"
#include "platform/QtSerialPortComponent.h"
#include "records/StationRecords.h"

#include <QPushButton>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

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
    // Over its main window: modal to that window alone, never to another jig's.
    MON_Form_Monitor = new TMON_Form_Monitor(*this, MF_Form_MainForm);
    // The monitor's Stop closes the port (its own handler runs first).
    QObject::connect(MON_Form_Monitor->MON_Btn_Stop, &QPushButton::clicked, MF_Form_MainForm,
                     [this] { MF_Form_MainForm->ShowLinkStateOfClosedPort(); });
    MF_Form_MainForm->ShowCaption(); // the monitor's too
    MF_Form_MainForm->show();
    for (const TModelPanel& panel : ModelPanels())
        if (panel.madeAtStart) {
            panel.make(*this);
            ShowMaximisedChild(panel.form(*this));
        }
}

void TStationJig::DestroyWindows() {
    // Forgotten before they go, so that nothing reaches a window half destroyed. The panels are
    // children of the main window and go with it.
    TMF_Form_MainForm* mainForm = MF_Form_MainForm;
    TMON_Form_Monitor* monitor = MON_Form_Monitor;
    MF_Form_MainForm = nullptr;
    MON_Form_Monitor = nullptr;
    for (const TModelPanel& panel : ModelPanels())
        panel.forget(*this);
    delete monitor; // a child of the main window, gone before it
    delete mainForm;
    COM_LVL0_Serial.reset();
}

QWidget* TStationJig::PanelOf(int32_t model) const {
    return PanelFormOf(*this, model);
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
