// The whole station (its main window, panels and the serial port component over Qt) against
// the unit simulator on a pseudo-terminal: the unit announces itself, its keys light on the
// panel and come back on its own display, and the Larch's EEPROM test reads back "OK".
#include "UnitSimProcess.h"
#include "WaitFor.h"
#include "app/MainForm.h"
#include "app/StationJig.h"
#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "data/Dat_unit.h"
#include "decoders/Rxfunc_unit.h"
#include "messages/Com_lvl2.h"
#include "messages/Com_rwe.h"
#include "panels/TAspen_Form.h"
#include "panels/TBirch_Form.h"
#include "panels/TCedar_Form.h"
#include "panels/TLarch_Form.h"
#include "records/StationRecords.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous: the machine may be loaded. Nothing here is a timing threshold.
constexpr auto Patience = 15s;

class PanelsEndToEnd : public ::testing::Test {
  protected:
    PanelsEndToEnd() : savedDir(QDir::currentPath()) {
        // The station finds the simulator's COM1 link, and keeps its settings file, here.
        QDir::setCurrent(QString::fromStdString(dir.Path()));
    }
    ~PanelsEndToEnd() override {
        if (stationMade) {
            jig.DestroyWindows();
            ResetStationRecords();
        }
        if (sim) sim->Stop();
        QDir::setCurrent(savedDir);
    }

    void StartUnitAndStation(const char* model) {
        sim = std::make_unique<UnitSimProcess>(dir.Path(), std::vector<std::string>{"--model", model});
        ASSERT_TRUE(sim->Start()) << sim->Error();
        // Without the link the station would fall back to the machine's own serial port.
        ASSERT_EQ(sim->LinkPath(), dir.Path() + "/COM1");
        ASSERT_TRUE(QFileInfo(QString::fromStdString(sim->LinkPath())).isSymLink());
        jig.CreateWindows();
        stationMade = true;
    }

    // Runs the station's events until cond holds; false when patience runs out.
    static bool Until(const std::function<bool()>& cond) {
        return WaitFor(cond, static_cast<int>(std::chrono::milliseconds(Patience).count()));
    }
    // Waits until the simulated unit's show item (e.g. "DISPLAY row 1: ") contains text, or
    // with shown false, until it no longer does.
    bool UnitShows(const std::string& item, const std::string& text, bool shown = true) {
        return Until([&] {
            const auto value = sim->ShowItem(item, 1000ms);
            lastShown = value.value_or("(none)");
            return value && (value->find(text) != std::string::npos) == shown;
        });
    }
    // Presses and releases a key on the unit; the shape must turn red, then green.
    void PressAndRelease(int key, TShape* shape) {
        const auto pressed = Clock::now();
        ASSERT_TRUE(sim->Send("press " + std::to_string(key)));
        ASSERT_TRUE(Until([&] { return shape->brushColor() == clRed; })) << "key " << key;
        const auto lit = Clock::now();
        ASSERT_TRUE(sim->Send("release " + std::to_string(key)));
        ASSERT_TRUE(Until([&] { return shape->brushColor() == clGreen; })) << "key " << key;
        const auto cleared = Clock::now();
        std::printf("  key %d: press to red %.1f ms, release to green %.1f ms\n", key,
                    std::chrono::duration<double, std::milli>(lit - pressed).count(),
                    std::chrono::duration<double, std::milli>(cleared - lit).count());
    }

    ScopedTempDir dir;
    QString savedDir;
    std::unique_ptr<UnitSimProcess> sim;
    bool stationMade = false;
    std::string lastShown;
    // The station's jig; its windows are made as start-up makes them once the unit is there.
    TStationJig jig;
};

TEST_F(PanelsEndToEnd, LarchIsRecognisedItsKeysLightAndTheEepromReadsBackOk) {
    StartUnitAndStation("larch");
    jig.MF_Form_MainForm->MF_SpeedButton_Start->click();
    ASSERT_TRUE(Until([this] { return jig.Dat.SelectedModel == ModelLarch; }));
    EXPECT_TRUE(jig.MF_Form_MainForm->MF_SpeedBtn_Larch->isChecked());
    EXPECT_EQ(jig.TLarch_Form_Main->TLarch_Lbl_Version->text(), "Version: V2.03 ");
    EXPECT_EQ(jig.Rxfunc.LarchVersionNumber, 203);

    TShape* key5 = jig.TLarch_Form_Main->Shape15;
    ASSERT_TRUE(sim->Send("press 5"));
    ASSERT_TRUE(Until([&] { return key5->brushColor() == clRed; }));
    EXPECT_TRUE(UnitShows("DISPLAY row 1: ", "Key 5")) << lastShown;
    ASSERT_TRUE(sim->Send("release 5"));
    ASSERT_TRUE(Until([&] { return key5->brushColor() == clGreen; }));
    EXPECT_TRUE(UnitShows("DISPLAY row 7: ", "BkLight")) << lastShown;
    PressAndRelease(13, jig.TLarch_Form_Main->Shape1);

    jig.TLarch_Form_Main->TLarch_Btn_Write->click();
    jig.TLarch_Form_Main->TLarch_Btn_Read->click();
    EXPECT_TRUE(Until([this] { return jig.TLarch_Form_Main->TLarch_Label_ReadResult->text() == "OK"; }))
        << jig.TLarch_Form_Main->TLarch_Label_ReadResult->text().toStdString();
}

TEST_F(PanelsEndToEnd, CedarIsRecognisedAndItsKeysLightAndEcho) {
    StartUnitAndStation("cedar");
    jig.MF_Form_MainForm->MF_SpeedButton_Start->click();
    ASSERT_TRUE(Until([this] { return jig.Dat.SelectedModel == ModelCedar; }));
    EXPECT_TRUE(jig.MF_Form_MainForm->MF_SpeedBtn_Cedar->isChecked());
    EXPECT_EQ(jig.TCedar_Form_Main->TCedar_Lbl_Version->text(), "Version: V2.3 ");

    TShape* key5 = jig.TCedar_Form_Main->Shape16;
    ASSERT_TRUE(sim->Send("press 5"));
    ASSERT_TRUE(Until([&] { return key5->brushColor() == clRed; }));
    EXPECT_TRUE(UnitShows("DISPLAY row 1: ", "Key 5")) << lastShown;
    ASSERT_TRUE(sim->Send("release 5"));
    ASSERT_TRUE(Until([&] { return key5->brushColor() == clGreen; }));
    EXPECT_EQ(jig.TCedar_Form_Main->Shape3->brushColor(), clGray);
}

TEST_F(PanelsEndToEnd, BirchIsRecognisedAndItsKeysLightAndEcho) {
    StartUnitAndStation("birch");
    jig.MF_Form_MainForm->MF_SpeedButton_Start->click();
    ASSERT_TRUE(Until([this] { return jig.Dat.SelectedModel == ModelBirch; }));
    EXPECT_TRUE(jig.MF_Form_MainForm->MF_SpeedBtn_Birch->isChecked());

    TShape* up = jig.TBirch_Form_Main->Shape5;
    ASSERT_TRUE(sim->Send("press 23"));
    ASSERT_TRUE(Until([&] { return up->brushColor() == clRed; }));
    EXPECT_TRUE(UnitShows("DISPLAY row 0: ", "KEY UP")) << lastShown;
    ASSERT_TRUE(sim->Send("release 23"));
    ASSERT_TRUE(Until([&] { return up->brushColor() == clGreen; }));
    EXPECT_TRUE(UnitShows("DISPLAY row 0: ", "KEY UP", false)) << lastShown;
}

TEST_F(PanelsEndToEnd, AspenKeysLightAndDriveTheHeadsDigit) {
    StartUnitAndStation("aspen");
    jig.MF_Form_MainForm->MF_SpeedBtn_Aspen->click();
    ASSERT_NE(jig.TAspen_Form_Main, nullptr);
    ASSERT_EQ(jig.Dat.SelectedModel, ModelAspen);
    jig.MF_Form_MainForm->MF_SpeedButton_Start->click();

    TShape* select = jig.TAspen_Form_Main->Shape3;
    ASSERT_TRUE(sim->Send("press 3"));
    ASSERT_TRUE(Until([&] { return select->brushColor() == clRed; }));
    EXPECT_TRUE(UnitShows("HEAD ", "segments 6 second 4")) << lastShown;
    ASSERT_TRUE(sim->Send("release 3"));
    ASSERT_TRUE(Until([&] { return select->brushColor() == clGreen; }));
    EXPECT_TRUE(UnitShows("HEAD ", "segments 0 second 0")) << lastShown;

    PressAndRelease(2, jig.TAspen_Form_Main->Shape12);
}
} // namespace
