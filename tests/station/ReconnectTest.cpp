// A cable that comes back: the port's device vanishes mid-test (the far end of the pty closed),
// the station says so in one box, opens the same port again by itself when the device is back,
// and takes the box down. It opens nothing but the name the port was opened by.
#include "StationFixture.h"
#include "app/MainForm.h"
#include "app/StationBridge.h"
#include "monitor/MON_Form.h"
#include "platform/QtSerialPortComponent.h"

#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QToolButton>

#include <memory>
#include <vector>

namespace {

class ReconnectTest : public StationTest {
  protected:
    StationBridge& Bridge() { return dynamic_cast<StationBridge&>(jig.Upcalls()); }
    QtSerialPortComponent& Port() {
        return dynamic_cast<QtSerialPortComponent&>(*jig.COM_LVL0_Serial->ApdComPort1);
    }

    // The cable of line pulled while the link runs.
    void Pull(PtyPair& line) {
        line.CloseMaster();
        line.CloseSlave();
        ASSERT_TRUE(WaitFor([this] { return !SerialPortIsOpen(jig); }));
        ASSERT_TRUE(WaitFor([&] { return Bridge().LostPortBox().Shown(); }));
    }
    void StartAndPull() {
        jig.MF_Form_MainForm->MF_SpeedButton_Start->click();
        ASSERT_TRUE(WaitFor([&] { return pty.Drain().contains(LinkRequestOnLine()); }));
        Pull(pty);
    }
    // A few more attempts to open the port than have been made so far.
    void LetAttemptsPass() {
        const int before = Bridge().ReconnectAttempts();
        ASSERT_TRUE(WaitFor([&] { return Bridge().ReconnectAttempts() >= before + 2; }));
    }
};

TEST_F(ReconnectTest, PortOpensAgainByItselfAndTheBoxGoesEachTime) {
    StartAndPull();
    const QStringList lines = Bridge().LostPortBox().Text().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0],
              QStringLiteral("COM1 (%1): the pseudo-terminal has closed; the station will open COM1 "
                             "again as soon as it leads to a new one")
                  .arg(pty.slavePath));
    EXPECT_TRUE(lines[1].startsWith("The system reported: ")) << lines[1].toStdString();
    EXPECT_EQ(jig.MF_Form_MainForm->MF_StatusBar->currentMessage(), lines[0]);
    EXPECT_EQ(jig.MON_Form_Monitor->MON_Label_LinkState->text(), QString::fromLatin1(PortLostLinkText));
    EXPECT_TRUE(Bridge().Reconnecting());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Bridge().LostPortBox().Text());

    // The cable comes back (as a new device behind a new COM1) and goes again, twice.
    std::vector<std::unique_ptr<PtyPair>> cables;
    for (int loss = 1; loss <= 2; ++loss) {
        SCOPED_TRACE(loss);
        cables.push_back(std::make_unique<PtyPair>());
        PtyPair& back = *cables.back();
        dir.Link(1, back.slavePath);
        ASSERT_TRUE(WaitFor([&] { return back.Drain().contains(LinkRequestOnLine()); }));
        EXPECT_TRUE(SerialPortIsOpen(jig));
        EXPECT_FALSE(Bridge().Reconnecting());
        EXPECT_EQ(jig.ComLvl1.LinkState, LinkLostReset);
        EXPECT_FALSE(Bridge().LostPortBox().Shown()) << "the box goes once the port is open again";
        EXPECT_EQ(jig.MF_Form_MainForm->MF_StatusBar->currentMessage(),
                  QString::fromLatin1(PortBackStatusText));
        EXPECT_EQ(Bridge().LostPortBox().Opened(), loss) << "one box for each loss";
        Pull(back);
    }
    EXPECT_EQ(Bridge().LostPortBox().Opened(), 3);
    EXPECT_EQ(boxes.size(), 3u);
}

TEST_F(ReconnectTest, StopEndsTheAttemptsAndTheBox) {
    StartAndPull();
    ASSERT_TRUE(Bridge().Reconnecting());
    jig.MON_Form_Monitor->MON_Btn_StopClick();
    ASSERT_TRUE(WaitFor([&] { return !Bridge().Reconnecting(); }));
    EXPECT_FALSE(Bridge().LostPortBox().Shown());
    PtyPair back;
    dir.Link(1, back.slavePath);
    EXPECT_FALSE(SerialPortIsOpen(jig));
}

// The simulator removes its COM1 when it quits: the name leads nowhere, and the station waits
// instead of opening /dev/ttyS0.
TEST_F(ReconnectTest, LinkThatIsGoneIsWaitedForAndNothingElseIsOpened) {
    StartAndPull();
    const QString lostDevice = Port().DevicePath();
    ASSERT_TRUE(QFile::remove(dir.Path("COM1")));
    LetAttemptsPass();
    EXPECT_FALSE(SerialPortIsOpen(jig));
    EXPECT_EQ(Port().DevicePath(), lostDevice) << "no other device was tried";
    // Nor does the link request that the link timers keep sending open anything.
    EXPECT_TRUE(Bridge().Reconnecting());

    PtyPair back;
    dir.Link(1, back.slavePath);
    ASSERT_TRUE(WaitFor([&] { return back.Drain().contains(LinkRequestOnLine()); }));
    EXPECT_FALSE(Bridge().LostPortBox().Shown());
}

// The system gives a closed pseudo-terminal's number to the next program that asks: the station
// must not open that one through the COM1 link that is still there.
TEST_F(ReconnectTest, PseudoTerminalNumberTakenAgainIsNotOpened) {
    const QString number = pty.slavePath;
    StartAndPull();
    std::vector<std::unique_ptr<PtyPair>> others;
    while (others.size() < 64 && (others.empty() || others.back()->slavePath != number))
        others.push_back(std::make_unique<PtyPair>());
    if (others.back()->slavePath != number) GTEST_SKIP() << "another program took " << number.toStdString();
    PtyPair& stranger = *others.back();

    LetAttemptsPass();
    EXPECT_FALSE(SerialPortIsOpen(jig));
    EXPECT_TRUE(stranger.Drain().isEmpty());

    // A new link to a new device is followed.
    PtyPair back;
    dir.Link(1, back.slavePath);
    ASSERT_TRUE(WaitFor([&] { return back.Drain().contains(LinkRequestOnLine()); }));
    EXPECT_TRUE(stranger.Drain().isEmpty());
}

} // namespace
