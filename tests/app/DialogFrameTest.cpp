// The about box, the setup dialog and the serial monitor share one frame: their own title and
// size, which the operator cannot change, a title bar with only the system menu and close
// button, and the dialog font.
#include "StationFixture.h"
#include "app/ABO_Form.h"
#include "app/MainForm.h"
#include "app/SET_Form.h"
#include "monitor/MON_Form.h"

#include <QDialog>

namespace {
class DialogFrameTest : public StationTest {};

TEST_F(DialogFrameTest, EachFixedDialogHasItsTitleSizeTitleBarAndFont) {
    TABO_Form_About about(jig.MF_Form_MainForm);
    TSET_Form_Setup setup(jig, jig.MF_Form_MainForm);
    const struct {
        QDialog* dialog;
        const char* title;
        QSize size;
    } cases[] = {
        {&about, "About", QSize(367, 300)},
        {&setup, "Setup", QSize(367, 300)},
        {jig.MON_Form_Monitor, "MAP27 Serial Monitor", QSize(508, 376)},
    };
    const Qt::WindowFlags titleBar = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_NE(c.dialog, nullptr);
        EXPECT_EQ(c.dialog->windowTitle(), c.title);
        EXPECT_EQ(c.dialog->size(), c.size);
        EXPECT_EQ(c.dialog->minimumSize(), c.size);
        EXPECT_EQ(c.dialog->maximumSize(), c.size);
        EXPECT_EQ(c.dialog->windowFlags(), titleBar);
        EXPECT_EQ(c.dialog->font().family(), "MS Sans Serif");
        EXPECT_EQ(c.dialog->font().pixelSize(), 11);
    }
}
} // namespace
