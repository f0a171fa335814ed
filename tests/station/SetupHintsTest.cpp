// The setup dialog tells which device each port number opens here, in a line of its own, and
// its items keep the group's hint.
#include "StationFixture.h"
#include "app/SET_Form.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using SetupHintsTest = StationTest;

TEST_F(SetupHintsTest, EachPortNamesTheDeviceItOpensInsideTheDialog) {
    dir.Link(2, dir.Path("missing-adapter"));
    TSET_Form_Setup dialog(jig);
    dialog.FormShow();
    const QStringList lines = dialog.SET_Label_Devices->text().remove(QChar(0x200B)).split('\n');
    ASSERT_EQ(lines.size(), 4);
    const QString pty1 = QFileInfo(pty.slavePath).canonicalFilePath();
    EXPECT_EQ(lines[0], "COM 1 opens " + pty1);
    // A link to nothing is shown as the link, which fails to open as a missing device.
    EXPECT_EQ(lines[1], "COM 2 opens " + dir.Path("COM2"));
    EXPECT_TRUE(lines[3].startsWith("COM 4 opens "));

    // The items have no hint of their own: the group's hint is shown over them.
    for (const QRadioButton* item : dialog.SET_RadioGrp_ComPort->findChildren<QRadioButton*>())
        EXPECT_EQ(item->statusTip(), "");
    EXPECT_EQ(dialog.SET_RadioGrp_ComPort->statusTip(), "Specify the Serial Communications Port.");

    // Beside the group, above the check box, clear of every specified control, and whole: a long
    // path wraps after a slash within the line's height.
    const QRect devices = dialog.SET_Label_Devices->geometry();
    EXPECT_TRUE(dialog.rect().contains(devices));
    const QWidget* specified[] = {dialog.SET_RadioGrp_ComPort, dialog.SET_CheckBox_DebugMode,
                                  dialog.SET_BitBtn_OK, dialog.SET_BitBtn_Cancel, dialog.SET_Bevel1};
    for (const QWidget* control : specified)
        EXPECT_FALSE(devices.intersects(control->geometry())) << control->objectName().toStdString();
    EXPECT_LE(dialog.SET_Label_Devices->heightForWidth(devices.width()), devices.height());
}
