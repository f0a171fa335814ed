// A cable that comes back: the port's device vanishes mid-test (the far end of the pty closed),
// the station says so once, and opens the same port again by itself when the device is back.
#include "StationFixture.h"
#include "app/MainForm.h"
#include "app/StationBridge.h"
#include "monitor/MON_Form.h"

#include <QLabel>
#include <QStatusBar>
#include <QToolButton>

#include <memory>

namespace {

class ReconnectTest : public StationTest {
  protected:
    StationBridge& Bridge() { return dynamic_cast<StationBridge&>(Upcalls()); }

    // Start, the link request on the line, then the cable pulled.
    void StartAndPull() {
        MF_Form_MainForm->MF_SpeedButton_Start->click();
        ASSERT_TRUE(WaitFor([&] { return pty.Drain().contains(LinkRequestOnLine()); }));
        // COM1 stops naming the pty before it goes: its number is free once closed, another test
        // may get it, and the station's attempts to open COM1 again must not reach that one.
        dir.Link(1, dir.Path(QStringLiteral("unplugged")));
        pty.CloseMaster();
        pty.CloseSlave();
        ASSERT_TRUE(WaitFor([] { return !SerialPortIsOpen(); }));
        ASSERT_TRUE(WaitFor([&] { return !boxes.empty(); }));
    }
};

TEST_F(ReconnectTest, PortOpensAgainByItselfAndTheLinkIsResetAsStartDoes) {
    StartAndPull();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QString::fromLatin1(SerialPortLostMessage)))
        << boxes[0].text.toStdString();
    EXPECT_EQ(MON_Form_Monitor->MON_Label_LinkState->text(), QString::fromLatin1(PortLostLinkText));
    EXPECT_TRUE(Bridge().Reconnecting());

    // The cable comes back as a new device behind the same COM1.
    PtyPair back;
    dir.Link(1, back.slavePath);
    ASSERT_TRUE(WaitFor([&] { return back.Drain().contains(LinkRequestOnLine()); }));
    EXPECT_TRUE(SerialPortIsOpen());
    EXPECT_FALSE(Bridge().Reconnecting());
    EXPECT_EQ(ComLvl1.LinkState, LinkLostReset);
    EXPECT_EQ(boxes.size(), 1u); // told once, however many attempts failed
    ASSERT_TRUE(WaitFor([] { return MON_Form_Monitor->MON_Label_LinkState->text() == "Link Lost - Reset"; }));
}

TEST_F(ReconnectTest, StopEndsTheAttempts) {
    StartAndPull();
    ASSERT_TRUE(Bridge().Reconnecting());
    MON_Form_Monitor->MON_Btn_StopClick();
    ASSERT_TRUE(WaitFor([&] { return !Bridge().Reconnecting(); }));
    PtyPair back;
    dir.Link(1, back.slavePath);
    EXPECT_FALSE(SerialPortIsOpen());
}

} // namespace
