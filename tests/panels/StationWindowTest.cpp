// The decoders inside the whole station window, with the application's own routing: the
// identity report selects the model's toolbar button and brings its panel to the front.
#include "CommandText.h"
#include "app/MainForm.h"
#include "app/Station.h"
#include "app/StationJig.h"
#include "comms/Com_lvl1.h"
#include "data/Dat_unit.h"
#include "decoders/Rxfunc_unit.h"
#include "messages/Com_lvl2.h"
#include "panels/TBirch_Form.h"
#include "panels/TCedar_Form.h"
#include "panels/TLarch_Form.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {
class StationWindowTest : public ::testing::Test {
  protected:
    // Takes the station down after each test, so the next one starts with no model chosen. The jig
    // reference belongs to the station and must not be used after this.
    ~StationWindowTest() override { DestroyStation(); }

    // Puts an identity report straight into the receive buffer, with no serial port involved, and
    // dispatches it before returning. The leading 13 equals the number of bytes after it, and the
    // 3 the number of bytes after that one, so both must change if the frame grows.
    void Identity(uint8_t type, uint8_t major, uint8_t minor) {
        const uint8_t frame[] = {13, 0x04, 0x01, 0x01, 0x00, 0, 181, 0, 0, 0, 3, type, major, minor};
        for (size_t i = 0; i < sizeof frame; ++i)
            jig.ComLvl2.MsgRxBuffer[i] = frame[i];
        MsgDispatch(jig);
        TakeCommands(jig);
    }
    // Null when no panel is active, which then fails the comparison instead of crashing.
    QWidget* Front() const {
        QMdiSubWindow* sub = jig.MF_Form_MainForm->MdiArea()->activeSubWindow();
        return sub ? sub->widget() : nullptr;
    }
    // The order is Aspen, Birch, Cedar, Larch; the expected lists in the tests rely on it.
    std::vector<bool> ButtonsDown() const {
        const TMF_Form_MainForm* m = jig.MF_Form_MainForm;
        return {m->MF_SpeedBtn_Aspen->isChecked(), m->MF_SpeedBtn_Birch->isChecked(),
                m->MF_SpeedBtn_Cedar->isChecked(), m->MF_SpeedBtn_Larch->isChecked()};
    }

    // The station's first jig with its windows, as start-up makes them.
    TStationJig& jig = CreateStation();
};
} // namespace

TEST_F(StationWindowTest, IdentityReportSetsTheModelButtonDownAndBringsItsPanelForward) {
    ASSERT_EQ(Front(), jig.TLarch_Form_Main);
    Identity(2, 1, 5);
    EXPECT_EQ(jig.Dat.SelectedModel, ModelCedar);
    EXPECT_EQ(ButtonsDown(), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(Front(), jig.TCedar_Form_Main);
    // The panel's parent is its MDI sub-window, and that is what gets maximized.
    EXPECT_TRUE(jig.TCedar_Form_Main->parentWidget()->isMaximized());

    Identity(5, 1, 0);
    EXPECT_EQ(ButtonsDown(), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(Front(), jig.TBirch_Form_Main);

    Identity(3, 2, 3);
    EXPECT_EQ(ButtonsDown(), (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(Front(), jig.TLarch_Form_Main);

    // Type 7 belongs to no model: the Larch chosen by the report before stays selected with its
    // button down, but the version number reads 0 after the earlier 2.3.
    Identity(7, 0, 0);
    EXPECT_EQ(jig.Dat.SelectedModel, ModelLarch);
    EXPECT_EQ(ButtonsDown(), (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(jig.Rxfunc.LarchVersionNumber, 0);
}

TEST_F(StationWindowTest, UnlistedUnitWithNoModelChosenSetsNoButtonDown) {
    // With no earlier choice to keep, the model stays ModelNone. The Larch panel is in front only
    // because it is there from start-up, not because it was selected.
    Identity(1, 0, 0);
    EXPECT_EQ(jig.Dat.SelectedModel, ModelNone);
    EXPECT_EQ(ButtonsDown(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(Front(), jig.TLarch_Form_Main);
}
