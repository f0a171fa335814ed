// The setup dialog over the running station: the port choice, debug mode, and moving an open
// port.
#include "StationFixture.h"
#include "app/MainForm.h"
#include "app/SET_Form.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

namespace {
// The index follows the order in which the dialog made its radio buttons, so it equals the stored
// port index and is one less than the COM number: Item(dialog, 2) is COM 3. An index past the last
// button fails inside at(). The pointer belongs to the dialog and dies with it.
QRadioButton* Item(TSET_Form_Setup& dialog, int index) {
    return dialog.SET_RadioGrp_ComPort->findChildren<QRadioButton*>().at(index);
}

// The ways a user can leave the dialog. The port cases below expect OK alone to store the choice.
enum class Closing { OK, Cancel, Escape, CloseBox };

// Works the dialog through its own buttons and keys, not through accept() or reject(), so the
// wiring of each is tested too. The dialog object outlives the call, which lets a test read
// isVisible() and result() afterwards.
void Close(TSET_Form_Setup& dialog, Closing closing) {
    switch (closing) {
    case Closing::OK: QTest::mouseClick(dialog.SET_BitBtn_OK, Qt::LeftButton); break;
    case Closing::Cancel: QTest::mouseClick(dialog.SET_BitBtn_Cancel, Qt::LeftButton); break;
    case Closing::Escape: QTest::keyClick(&dialog, Qt::Key_Escape); break;
    case Closing::CloseBox: dialog.close(); break;
    }
}

class SetupDialogTest : public StationTest {
  protected:
    // The dialog as Options, Setup makes it, shown (not modally, so that the test can work it).
    std::unique_ptr<TSET_Form_Setup> Open() {
        auto dialog = std::make_unique<TSET_Form_Setup>(jig, jig.MF_Form_MainForm);
        dialog->show();
        return dialog;
    }

    // Reads the number from the serial component itself, so a test can tell a choice that was
    // merely stored from one that also reached the port.
    uint16_t PortNumber() const { return jig.COM_LVL0_Serial->ApdComPort1->ComNumber(); }
};
} // namespace

// Index 0 stands for COM 1, the default when no settings have been loaded.
TEST_F(SetupDialogTest, OpensWithComOneAndDebugOffWithoutSettingsFile) {
    auto dialog = Open();
    EXPECT_EQ(dialog->ItemIndex(), 0);
    EXPECT_TRUE(Item(*dialog, 0)->isChecked());
    EXPECT_FALSE(dialog->SET_CheckBox_DebugMode->isChecked());
    EXPECT_EQ(dialog->windowTitle(), "Setup");
}

struct PortChoice {
    const char* name;
    uint8_t storedIndex; // in the settings file at start-up
    int choose;          // item picked, -1 for none
    Closing closing;
    // The dialog offers nothing above index 3, so a stored 7 is shown as 3.
    int shownAtOpen;
    // Expected in the settings record after closing; portNumber is then one more, as in index 2
    // with COM 3.
    int32_t index;
    uint16_t portNumber;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures;
// without it the struct would come out as raw bytes.
inline void PrintTo(const PortChoice& c, std::ostream* out) {
    *out << c.name;
}

class SetupPortChoiceTest : public SetupDialogTest, public ::testing::WithParamInterface<PortChoice> {};

TEST_P(SetupPortChoiceTest, OnlyOkStoresThePort) {
    const PortChoice& c = GetParam();
    QFile file(QString::fromLatin1(SettingsFileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Writes 32 bytes: the port index in the first, then 31 zeros. For storedIndex 7 the file is
    // one byte of value 7 followed by the zeros.
    file.write(QByteArray(1, static_cast<char>(c.storedIndex)) + QByteArray(31, '\0'));
    // Closing flushes the buffered bytes; the load on the next line could otherwise find an empty
    // file.
    file.close();
    LoadStationSettings(jig);

    auto dialog = Open();
    EXPECT_EQ(dialog->ItemIndex(), c.shownAtOpen);
    // With -1 nothing is picked, so OK has to act on the item that was preselected at opening.
    if (c.choose >= 0) Item(*dialog, c.choose)->click();
    Close(*dialog, c.closing);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(jig.Dat.SettingsRecord.ComPortIndex, c.index);
    EXPECT_EQ(PortNumber(), c.portNumber);
    // The port was closed before the dialog opened, and storing another number must not open it.
    EXPECT_FALSE(SerialPortIsOpen(jig));

    // The next opening shows what is stored.
    auto again = Open();
    // After Index7CancelKeepsIt the record still holds 7 and the dialog shows min(7, 3) = 3; after
    // Com3Ok it shows 2.
    EXPECT_EQ(again->ItemIndex(), std::min(c.index, 3));
}

// The two Index7 cases differ in the closing alone: OK replaces the 7 with the shown 3 and moves
// the port to COM 4, while Cancel leaves index 7 and port 8 untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetupPortChoiceTest,
    ::testing::Values(PortChoice{"Com3Ok", 0, 2, Closing::OK, 0, 2, 3},
                      PortChoice{"Com3Cancel", 0, 2, Closing::Cancel, 0, 0, 1},
                      PortChoice{"Com3Escape", 0, 2, Closing::Escape, 0, 0, 1},
                      PortChoice{"Com3CloseBox", 0, 2, Closing::CloseBox, 0, 0, 1},
                      PortChoice{"Index7ShowsCom4AndOkStoresIt", 7, -1, Closing::OK, 3, 3, 4},
                      PortChoice{"Index7CancelKeepsIt", 7, -1, Closing::Cancel, 3, 7, 8}),
    [](const ::testing::TestParamInfo<PortChoice>& info) { return std::string(info.param.name); });

// Unlike the port choice, the check box acts when clicked, so neither Cancel nor the close box
// takes it back. The second half checks the same for switching off.
TEST_F(SetupDialogTest, DebugModeTakesEffectAtOnceWhateverCloses) {
    auto dialog = Open();
    dialog->SET_CheckBox_DebugMode->click();
    EXPECT_EQ(jig.Dat.DebugMode, 1);
    EXPECT_TRUE(jig.MF_Form_MainForm->SerialMonitor1->isVisible());
    Close(*dialog, Closing::Cancel);
    EXPECT_EQ(jig.Dat.DebugMode, 1);
    EXPECT_TRUE(jig.MF_Form_MainForm->SerialMonitor1->isVisible());

    auto again = Open();
    EXPECT_TRUE(again->SET_CheckBox_DebugMode->isChecked());
    again->SET_CheckBox_DebugMode->click();
    Close(*again, Closing::CloseBox);
    EXPECT_EQ(jig.Dat.DebugMode, 0);
    EXPECT_FALSE(jig.MF_Form_MainForm->SerialMonitor1->isVisible());
}

TEST_F(SetupDialogTest, OkMovesTheOpenPortWithoutResettingTheLink) {
    PtyPair second;
    // Replaces the link to a missing device and must come before OK is pressed, or reopening on
    // COM 2 would fail.
    dir.Link(2, second.slavePath);
    jig.MF_Form_MainForm->MF_SpeedButton_StartClick();
    ASSERT_TRUE(SerialPortIsOpen(jig));
    // Start itself accounts for this one reset; the later checks for 1 mean that moving the port
    // added none.
    ASSERT_EQ(jig.ComLvl1.Stats.FullLinkResets, 1u);

    auto dialog = Open();
    Item(*dialog, 1)->click();
    Close(*dialog, Closing::OK);
    EXPECT_TRUE(SerialPortIsOpen(jig));
    EXPECT_EQ(PortNumber(), 2);
    EXPECT_EQ(jig.ComLvl1.Stats.FullLinkResets, 1u);
    // The running link goes on on the new port: its next link request arrives there.
    EXPECT_TRUE(WaitFor([&] { return second.Drain().contains(LinkRequestOnLine()); }));
    // Checked again because the wait above ran the event loop, in which a late reset could have
    // happened.
    EXPECT_EQ(jig.ComLvl1.Stats.FullLinkResets, 1u);
}

// A failed reopening costs neither the choice nor the closing: index 2 is stored and the dialog is
// accepted, while the port stays closed and one message box gives the system's reason.
TEST_F(SetupDialogTest, OkClosesEvenWhenThePortCannotBeReopened) {
    jig.MF_Form_MainForm->MF_SpeedButton_StartClick();
    ASSERT_TRUE(SerialPortIsOpen(jig));
    auto dialog = Open();
    Item(*dialog, 2)->click(); // COM 3 leads nowhere
    Close(*dialog, Closing::OK);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(jig.Dat.SettingsRecord.ComPortIndex, 2);
    EXPECT_FALSE(SerialPortIsOpen(jig));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "VelmarFP");
    EXPECT_TRUE(boxes[0].text.contains("No such file or directory"));
}

// Enter presses the button that has the focus, and OK wherever else the focus is.
TEST_F(SetupDialogTest, EnterPressesTheFocusedButtonOrOk) {
    struct Case {
        const char* focus;
        bool stored;
    };
    for (const Case c :
         {Case{"Cancel", false}, Case{"OK", true}, Case{"item", true}, Case{"check box", true}}) {
        // The passes share one jig, so index and port go back to COM 1 each time. Without this,
        // the COM 3 stored by the OK pass would let the later passes succeed even if Enter did
        // nothing.
        jig.Dat.SettingsRecord.ComPortIndex = 0;
        jig.COM_LVL0_Serial->ApdComPort1->SetComNumber(1);
        auto dialog = Open();
        // A widget has the keyboard focus only while its window is active, so the hasFocus() check
        // below depends on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        Item(*dialog, 2)->setChecked(true);
        // The std::string operands make these comparisons of text rather than of pointers, and the
        // casts give the branches one common type.
        QWidget* focus = c.focus == std::string("Cancel") ? static_cast<QWidget*>(dialog->SET_BitBtn_Cancel)
                         : c.focus == std::string("OK")   ? static_cast<QWidget*>(dialog->SET_BitBtn_OK)
                         : c.focus == std::string("item")
                             ? static_cast<QWidget*>(Item(*dialog, 2))
                             : static_cast<QWidget*>(dialog->SET_CheckBox_DebugMode);
        focus->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(focus->hasFocus()) << c.focus;
        QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_FALSE(dialog->isVisible()) << c.focus;
        EXPECT_EQ(dialog->result(), c.stored ? QDialog::Accepted : QDialog::Rejected) << c.focus;
        EXPECT_EQ(jig.Dat.SettingsRecord.ComPortIndex, c.stored ? 2 : 0) << c.focus;
        EXPECT_EQ(PortNumber(), c.stored ? 3 : 1) << c.focus;
    }
}
