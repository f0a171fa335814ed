// The setup dialog's items tell which device each port number opens here.
#include "StationFixture.h"
#include "app/SET_Form.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QRadioButton>

using SetupHintsTest = StationTest;

TEST_F(SetupHintsTest, EachItemNamesTheDeviceItsPortOpens) {
    dir.Link(2, dir.Path("missing-adapter"));
    TSET_Form_Setup dialog;
    dialog.FormShow();
    const QList<QRadioButton*> items = dialog.SET_RadioGrp_ComPort->findChildren<QRadioButton*>();
    ASSERT_EQ(items.size(), 4);
    const QString pty1 = QFileInfo(pty.slavePath).canonicalFilePath();
    EXPECT_EQ(items[0]->statusTip(), "COM 1 opens " + pty1);
    // A link to nothing is shown as the link, which fails to open as a missing device.
    EXPECT_EQ(items[1]->statusTip(), "COM 2 opens " + dir.Path("COM2"));
    EXPECT_TRUE(items[3]->statusTip().startsWith("COM 4 opens "));
    // The group keeps its own hint.
    EXPECT_EQ(dialog.SET_RadioGrp_ComPort->statusTip(), "Specify the Serial Communications Port.");
}
