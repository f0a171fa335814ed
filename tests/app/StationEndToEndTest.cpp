// The station against the unit simulator playing a Larch on a pty: Start brings the link up,
// the unit's identity selects its model, a port held by another program is refused with the
// station's message, and bytes typed in the serial monitor reach the unit as one message.
#include "QtPrinters.h"
#include "ScratchDir.h"
#include "SimulatorProcess.h"
#include "app/Dat_unit.h"
#include "app/MainForm.h"
#include "app/Station.h"
#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "messages/Com_lvl2.h"
#include "messages/Com_rwe.h"
#include "monitor/MON_Form.h"
#include "panels/Rxfunc_unit.h"
#include "panels/TLarch_Form.h"
#include "platform/MessageBoxes.h"
#include "tests/support/StationStartState.h"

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

#include <memory>

namespace {
class StationEndToEndTest : public ::testing::Test {
  protected:
    StationEndToEndTest() {
        RestoreStationStartState();
        QFile::remove(dir.Path(QStringLiteral("COM1"))); // the simulator makes it
        SetMessageBoxSink(
            [this](MessageKind, const QString&, const QString& text) { boxes.push_back(text); });
    }
    ~StationEndToEndTest() override {
        DestroyStation();
        SetMessageBoxSink({});
    }

    void SetUp() override {
        sim = std::make_unique<SimulatorProcess>(dir.Path(QStringLiteral(".")),
                                                 QStringList{"--model", "larch", "--link", "COM1"});
        ASSERT_TRUE(sim->WaitForLine("READY")) << sim->lines.join('\n').toStdString();
        ASSERT_TRUE(QFileInfo(dir.Path(QStringLiteral("COM1"))).isSymLink());
        CreateStation();
    }

    QString LinkText() const { return MON_Form_Monitor->MON_Label_LinkState->text(); }

    ScratchDir dir;
    std::unique_ptr<SimulatorProcess> sim;
    std::vector<QString> boxes;
};
} // namespace

TEST_F(StationEndToEndTest, StartBringsTheLinkUpAndTheIdentitySelectsTheLarch) {
    QTest::mouseClick(MF_Form_MainForm->MF_SpeedButton_Start, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return LinkText() == "Link Established "; })) << LinkText().toStdString();
    EXPECT_TRUE(sim->WaitForLine("LINK UP"));
    ASSERT_TRUE(WaitFor([] { return Dat.SelectedModel == ModelLarch; }));
    EXPECT_TRUE(MF_Form_MainForm->MF_SpeedBtn_Larch->isChecked());
    EXPECT_EQ(MF_Form_MainForm->MdiArea()->activeSubWindow()->widget(), TLarch_Form_Main);

    sim->Send("press 5");
    EXPECT_TRUE(WaitFor([] { return Dat.KeyResults[5] == 1; }));
    sim->Send("release 5");
    EXPECT_TRUE(WaitFor([] { return Dat.KeyResults[5] == 2; }));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(StationEndToEndTest, PortHeldByAnotherProgramShowsTheWrongComPortMessage) {
    QSerialPort other(QFileInfo(dir.Path(QStringLiteral("COM1"))).canonicalFilePath());
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    QTest::mouseClick(MF_Form_MainForm->MF_SpeedButton_Start, Qt::LeftButton);
    EXPECT_EQ(boxes, std::vector<QString>{"Wrong COM Port specified. \nPlease change your COM Port."});
    EXPECT_FALSE(SerialPortIsOpen());
    EXPECT_EQ(ComLvl1.Stats.FullLinkResets, 0u);

    other.close();
    QTest::mouseClick(MF_Form_MainForm->MF_SpeedButton_Start, Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return LinkText() == "Link Established "; })) << LinkText().toStdString();
}

TEST_F(StationEndToEndTest, BytesTypedInTheMonitorReachTheUnitAsOneMessage) {
    QTest::mouseClick(MON_Form_Monitor->MON_Btn_Start, Qt::LeftButton);
    ASSERT_TRUE(sim->WaitForLine("LINK UP"));
    ASSERT_TRUE(WaitFor([] { return Dat.SelectedModel == ModelLarch; })); // the identity has been answered

    const QString typed = QStringLiteral("00 ad 00 00 00 01 05");
    MON_Form_Monitor->MON_Edit_SendData->setText(typed);
    QTest::mouseClick(MON_Form_Monitor->MON_Btn_SendData, Qt::LeftButton);
    const QString expected = QStringLiteral("RX 00 AD 00 00 00 01 05");
    ASSERT_TRUE(sim->WaitForLine(expected)) << sim->lines.join('\n').toStdString();
    sim->Send("show");
    ASSERT_TRUE(sim->WaitForLine("END"));
    EXPECT_EQ(sim->Count(expected), 1);
    EXPECT_TRUE(sim->lines.contains("CONTRAST 5")) << sim->lines.join('\n').toStdString();
    EXPECT_TRUE(boxes.empty());
}
