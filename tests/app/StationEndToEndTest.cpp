// The station against the unit simulator playing a Larch on a pty: Start brings the link up,
// the unit's identity selects its model, a port held by another program is refused with the
// station's message, and bytes typed in the serial monitor reach the unit as one message.
#include "QtPrinters.h"
#include "ScratchDir.h"
#include "UnitSimProcess.h"
#include "WaitFor.h"
#include "app/MainForm.h"
#include "app/Station.h"
#include "app/StationJig.h"
#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "data/Dat_unit.h"
#include "decoders/Rxfunc_unit.h"
#include "messages/Com_lvl2.h"
#include "messages/Com_rwe.h"
#include "monitor/MON_Form.h"
#include "panels/TLarch_Form.h"
#include "platform/MessageBoxes.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSerialPort>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {
// Each test gets its own simulator and station, joined by the COM1 link in the scratch directory.
// The members' order matters: they are destroyed in reverse, so the simulator goes before the
// directory it works in.
class StationEndToEndTest : public ::testing::Test {
  protected:
    StationEndToEndTest() {
        QFile::remove(dir.Path(QStringLiteral("COM1"))); // the simulator makes it
        SetMessageBoxSink(
            [this](MessageKind, const QString&, const QString& text) { boxes.push_back(text); });
    }
    // The station goes first, while the simulator still runs and the sink still records, so a box
    // raised during shutdown lands in boxes instead of on the screen.
    ~StationEndToEndTest() override {
        DestroyStation();
        SetMessageBoxSink({});
    }

    // The simulator has to be up, with its COM1 link made, before the station is created. A failed
    // ASSERT here leaves station null, and GoogleTest then skips the test body.
    void SetUp() override {
        sim =
            std::make_unique<UnitSimProcess>(dir.Path(QStringLiteral(".")).toStdString(),
                                             std::vector<std::string>{"--model", "larch", "--link", "COM1"});
        ASSERT_TRUE(sim->Start(UnitSimProcess::Ms(10000))) << sim->Error();
        ASSERT_TRUE(QFileInfo(dir.Path(QStringLiteral("COM1"))).isSymLink());
        station = &CreateStation();
    }

    QString LinkText() const { return station->MON_Form_Monitor->MON_Label_LinkState->text(); }
    // Waits, with the station running, until the simulator has printed a line that starts with
    // prefix.
    bool SimPrinted(const std::string& prefix) {
        // The count covers lines already printed, so a prefix seen earlier in the test succeeds at
        // once; wait for text that is new at that point.
        return WaitFor([&] { return sim->CountLines(prefix) > 0; }, 10000);
    }
    // Gives failure messages the simulator's whole output.
    std::string SimOutput() {
        std::string all;
        for (const std::string& line : sim->Lines())
            all += line + '\n';
        return all;
    }

    ScratchDir dir;
    std::unique_ptr<UnitSimProcess> sim;
    // The jig that start-up made, with its windows.
    TStationJig* station = nullptr;
    std::vector<QString> boxes;
};
} // namespace

TEST_F(StationEndToEndTest, StartBringsTheLinkUpAndTheIdentitySelectsTheLarch) {
    TStationJig& jig = *station;
    QTest::mouseClick(jig.MF_Form_MainForm->MF_SpeedButton_Start, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return LinkText() == "Link Established "; })) << LinkText().toStdString();
    EXPECT_TRUE(SimPrinted("LINK UP"));
    // The link comes up before the identity has been handled, so the model needs a wait of its
    // own.
    ASSERT_TRUE(WaitFor([&] { return jig.Dat.SelectedModel == ModelLarch; }));
    EXPECT_TRUE(jig.MF_Form_MainForm->MF_SpeedBtn_Larch->isChecked());
    EXPECT_EQ(jig.MF_Form_MainForm->MdiArea()->activeSubWindow()->widget(), jig.TLarch_Form_Main);

    sim->Send("press 5");
    // A key's result is 1 once pressed and 2 once released. The press is awaited before the
    // release is sent, since otherwise the 1 could be overwritten unseen.
    EXPECT_TRUE(WaitFor([&] { return jig.Dat.KeyResults[5] == 1; }));
    sim->Send("release 5");
    EXPECT_TRUE(WaitFor([&] { return jig.Dat.KeyResults[5] == 2; }));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(StationEndToEndTest, PortHeldByAnotherProgramShowsTheWrongComPortMessage) {
    TStationJig& jig = *station;
    // The link is resolved to the pty device behind it. QSerialPort opens a port for exclusive
    // access, which makes the station's own attempt fail.
    QSerialPort other(QFileInfo(dir.Path(QStringLiteral("COM1"))).canonicalFilePath());
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    QTest::mouseClick(jig.MF_Form_MainForm->MF_SpeedButton_Start, Qt::LeftButton);
    // No wait is needed: the refusal is reported within the click.
    EXPECT_EQ(boxes, std::vector<QString>{"Wrong COM Port specified. \nPlease change your COM Port."});
    EXPECT_FALSE(SerialPortIsOpen(jig));
    // A refused port must stop Start before it touches the link.
    EXPECT_EQ(jig.ComLvl1.Stats.FullLinkResets, 0u);

    // Once the port is free, the same button works without restarting the station.
    other.close();
    QTest::mouseClick(jig.MF_Form_MainForm->MF_SpeedButton_Start, Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return LinkText() == "Link Established "; })) << LinkText().toStdString();
}

TEST_F(StationEndToEndTest, BytesTypedInTheMonitorReachTheUnitAsOneMessage) {
    TStationJig& jig = *station;
    QTest::mouseClick(jig.MON_Form_Monitor->MON_Btn_Start, Qt::LeftButton);
    ASSERT_TRUE(SimPrinted("LINK UP"));
    ASSERT_TRUE(
        WaitFor([&] { return jig.Dat.SelectedModel == ModelLarch; })); // the identity has been answered

    // Seven bytes, the last of which is the contrast value: the 05 comes back below as CONTRAST 5.
    const QString typed = QStringLiteral("00 ad 00 00 00 01 05");
    jig.MON_Form_Monitor->MON_Edit_SendData->setText(typed);
    QTest::mouseClick(jig.MON_Form_Monitor->MON_Btn_SendData, Qt::LeftButton);
    const std::string expected = "RX 00 AD 00 00 00 01 05";
    ASSERT_TRUE(SimPrinted(expected)) << SimOutput();
    // Asks the simulator for its state; END closes that answer, so the CONTRAST line has arrived
    // by the time the lines are searched.
    sim->Send("show");
    ASSERT_TRUE(SimPrinted("END"));
    // Exactly one such line means that the bytes were neither split over several messages nor
    // delivered twice.
    EXPECT_EQ(sim->CountLines(expected), 1u);
    const std::vector<std::string>& lines = sim->Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "CONTRAST 5"), lines.end()) << SimOutput();
    EXPECT_TRUE(boxes.empty());
}
