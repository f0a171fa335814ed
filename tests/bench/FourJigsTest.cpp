// Four jigs in one station, each in its own window against its own simulated unit on a pty (one
// model each): what happens on one jig (a failed step, key reports, a pulled cable, a question
// left open) changes that jig alone. Runs on the X server it is given (tools/with-xvfb.sh).
#include "ScratchDir.h"
#include "UnitSimProcess.h"
#include "WaitFor.h"
#include "app/Bench.h"
#include "app/MainForm.h"
#include "app/RunPanel.h"
#include "app/SET_Form.h"
#include "app/Station.h"
#include "app/StationBridge.h"
#include "app/StationJig.h"
#include "comms/COM_LVL00.h"
#include "data/Dat_unit.h"
#include "outcome/RunSession.h"
#include "platform/MessageBoxes.h"
#include "records/StationRecords.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
// The unit on each port, COM1 first: the first jig's Larch, then one model a jig.
const std::array<const char*, 4> UnitOnPort = {"larch", "birch", "cedar", "aspen"};

class FourJigsTest : public ::testing::Test {
  protected:
    FourJigsTest() {
        SetMessageBoxSink(
            [this](MessageKind, const QString&, const QString& text) { boxes.push_back(text); });
    }
    ~FourJigsTest() override {
        DestroyStation();
        SetMessageBoxSink({});
    }

    void SetUp() override {
        for (int n = 1; n <= 4; ++n) {
            QFile::remove(dir.Path(QStringLiteral("COM%1").arg(n))); // the simulator makes it
            sims.push_back(std::make_unique<UnitSimProcess>(
                dir.Path(QStringLiteral(".")).toStdString(),
                std::vector<std::string>{"--model", UnitOnPort[n - 1], "--link", "COM" + std::to_string(n)}));
            ASSERT_TRUE(sims.back()->Start(UnitSimProcess::Ms(10000))) << sims.back()->Error();
        }
        CreateStation();
        bench = StationBench();
        ASSERT_NE(bench, nullptr);
    }

    TStationJig& Jig(size_t i) const { return *bench->Jigs().at(i); }
    QString LinkText(size_t i) const { return Jig(i).MF_Form_MainForm->MF_Label_LinkState->text(); }
    QString Verdict(size_t i) const { return Jig(i).MF_Form_MainForm->RunPanel->Verdict->text(); }
    std::vector<int32_t> Keys(size_t i) const {
        return {std::begin(Jig(i).Dat.KeyResults), std::end(Jig(i).Dat.KeyResults)};
    }

    // The other three jigs on COM2 to COM4, each linked to its unit; the Aspen's model chosen by
    // hand, as it does not announce itself.
    void OpenAllFourAndStart() {
        for (int32_t port = 1; port < 4; ++port)
            ASSERT_NE(bench->OpenJig(port), nullptr);
        ASSERT_EQ(bench->Jigs().size(), 4u);
        Jig(3).MF_Form_MainForm->MF_SpeedBtn_Aspen->click();
        for (size_t i = 0; i < 4; ++i)
            QTest::mouseClick(Jig(i).MF_Form_MainForm->MF_SpeedButton_Start, Qt::LeftButton);
        for (size_t i = 0; i < 4; ++i)
            ASSERT_TRUE(WaitFor([&] { return LinkText(i) == "Link Established "; }, 15000))
                << "jig " << i + 1 << ": " << LinkText(i).toStdString();
        for (size_t i = 0; i < 3; ++i) // the three that announce themselves have begun their runs
            ASSERT_TRUE(WaitFor([&] { return Jig(i).Run.Current() != nullptr; }, 10000)) << "jig " << i + 1;
        ASSERT_NE(Jig(3).Run.Current(), nullptr);
    }

    ScratchDir dir;
    std::vector<std::unique_ptr<UnitSimProcess>> sims;
    TBench* bench = nullptr;
    std::vector<QString> boxes;
};
} // namespace

TEST_F(FourJigsTest, EachJigHasItsOwnVerdictKeysAndLink) {
    ASSERT_NO_FATAL_FAILURE(OpenAllFourAndStart());
    const QStringList captions = {"Velmar Factory Tester", "Velmar Factory Tester - COM2",
                                  "Velmar Factory Tester - COM3", "Velmar Factory Tester - COM4"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Jig(i).MF_Form_MainForm->windowTitle(), captions[static_cast<int>(i)]);
        EXPECT_EQ(Jig(i).COM_LVL0_Serial->ApdComPort1->ComNumber(), i + 1);
    }
    const QStringList models = {"Larch", "Birch", "Cedar", "Aspen"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Jig(i).Run.Current()->Run().model, models[static_cast<int>(i)]);

    // A failure on the second: only its verdict is FAIL.
    Jig(1).Run.MarkFailed(0, QStringLiteral("sticks"));
    ASSERT_TRUE(WaitFor([&] { return Verdict(1) == "FAIL"; })) << Verdict(1).toStdString();
    for (size_t i : {0u, 2u, 3u})
        EXPECT_EQ(Verdict(i), "INCOMPLETE") << "jig " << i + 1;

    // Key reports on the third change only the third's key results and run.
    std::array<std::vector<int32_t>, 4> before;
    for (size_t i = 0; i < 4; ++i)
        before[i] = Keys(i);
    const auto passedSteps = [&](size_t i) {
        const auto& steps = Jig(i).Run.Current()->Run().steps;
        return std::count_if(steps.begin(), steps.end(),
                             [](const TRunStep& s) { return s.result == StepResult::Passed; });
    };
    const std::array<long, 4> passedBefore = {passedSteps(0), passedSteps(1), passedSteps(2), passedSteps(3)};
    for (const char* key : {"1", "2", "3"}) {
        sims[2]->Send(std::string("press ") + key);
        sims[2]->Send(std::string("release ") + key);
    }
    ASSERT_TRUE(WaitFor([&] { return passedSteps(2) >= passedBefore[2] + 3; }, 10000)) << passedSteps(2);
    QTest::qWait(200); // anything a report could wrongly reach elsewhere has arrived by now
    EXPECT_NE(Keys(2), before[2]);
    for (size_t i : {0u, 1u, 3u}) {
        EXPECT_EQ(Keys(i), before[i]) << "jig " << i + 1;
        EXPECT_EQ(passedSteps(i), passedBefore[i]) << "jig " << i + 1;
    }

    // A pulled cable on the fourth: its port is lost, the other three links stay up and work.
    sims[3]->Kill();
    auto& lost = dynamic_cast<StationBridge&>(Jig(3).Upcalls());
    ASSERT_TRUE(WaitFor([&] { return lost.LostPortBox().Shown(); }, 10000));
    EXPECT_FALSE(SerialPortIsOpen(Jig(3)));
    EXPECT_EQ(LinkText(3), QString::fromLatin1(PortLostLinkText));
    QTest::qWait(500);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(LinkText(i), "Link Established ") << "jig " << i + 1;
        EXPECT_TRUE(SerialPortIsOpen(Jig(i))) << "jig " << i + 1;
        EXPECT_FALSE(dynamic_cast<StationBridge&>(Jig(i).Upcalls()).LostPortBox().Shown()) << "jig " << i + 1;
    }
    sims[0]->Send("press 5");
    EXPECT_TRUE(WaitFor([&] { return Jig(0).Dat.KeyResults[5] == 1; }, 10000));
    EXPECT_EQ(boxes.size(), 1u); // the lost port's box, and no other
}

TEST_F(FourJigsTest, OneJigsQuestionIsAnsweredWhileAnothersIsOpen) {
    ASSERT_NO_FATAL_FAILURE(OpenAllFourAndStart());
    QDir().mkpath(dir.Path("records"));
    // The first two jigs ask for the serial number in their own boxes (the station's own dialog);
    // the third's prompt keeps its question open until the test answers.
    std::function<void(std::optional<QString>)> third;
    Jig(2).Prompts.askSerialNumber = [&third](QWidget*, auto answer) { third = std::move(answer); };
    for (size_t i = 0; i < 3; ++i) {
        Jig(i).Prompts.askFolder = [this](QWidget*, const QString&, auto answer) {
            answer(dir.Path("records"));
        };
        Jig(i).Prompts.confirmIncomplete = [](QWidget*, const QString&, auto answer) { answer(true); };
    }
    const auto serialBox = [&](size_t i) {
        QInputDialog* box = Jig(i).MF_Form_MainForm->findChild<QInputDialog*>();
        return box && box->isVisible() ? box : nullptr;
    };
    std::array<std::optional<bool>, 3> saved;
    for (size_t i = 0; i < 3; ++i)
        SaveTestRecordInteractive(Jig(i), Jig(i).MF_Form_MainForm, [&saved, i](bool ok) { saved[i] = ok; });
    ASSERT_TRUE(WaitFor([&] { return serialBox(0) && serialBox(1); }));
    ASSERT_TRUE(third);
    // Each box is modal to its own window alone.
    EXPECT_EQ(serialBox(0)->windowModality(), Qt::WindowModal);
    EXPECT_EQ(serialBox(0)->parentWidget(), Jig(0).MF_Form_MainForm);

    // The first jig's box answered while the second's (opened after it) is open: the first saves
    // now, not once the second's has closed.
    serialBox(0)->setTextValue(QStringLiteral("LR-0001"));
    serialBox(0)->accept();
    ASSERT_TRUE(WaitFor([&] { return saved[0].has_value(); }));
    EXPECT_TRUE(*saved[0]);
    EXPECT_TRUE(Jig(0).Run.IsSaved());
    EXPECT_FALSE(saved[1] || saved[2]);
    ASSERT_NE(serialBox(1), nullptr);
    // The second jig goes on meanwhile: its unit's keys still reach it.
    sims[1]->Send("press 5");
    EXPECT_TRUE(WaitFor([&] { return Jig(1).Dat.KeyResults[5] == 1; }, 10000));
    third(QStringLiteral("CD-0003"));
    EXPECT_EQ(saved[2], std::optional<bool>(true));
    serialBox(1)->setTextValue(QStringLiteral("BR-0002"));
    serialBox(1)->accept();
    ASSERT_TRUE(WaitFor([&] { return saved[1].has_value(); }));
    EXPECT_TRUE(*saved[1]);
    const QStringList serials = {"LR-0001", "BR-0002", "CD-0003"};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Jig(i).Run.Current()->Run().serialNumber, serials[static_cast<int>(i)]);
    EXPECT_FALSE(Jig(3).Run.IsSaved());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FourJigsTest, AnotherJigFromTheMenuTakesAFreePortAndExitKeepsTheJigs) {
    TStationJig& first = Jig(0);
    EXPECT_TRUE(first.MF_Form_MainForm->OpenJig1->isVisible());
    EXPECT_FALSE(first.MF_Form_MainForm->CloseJig1->isVisible());
    first.MF_Form_MainForm->OpenJig1->trigger();
    ASSERT_EQ(bench->Jigs().size(), 2u);
    TStationJig& second = Jig(1);
    EXPECT_EQ(second.MF_Form_MainForm->windowTitle(), "Velmar Factory Tester - COM2");
    EXPECT_TRUE(second.MF_Form_MainForm->CloseJig1->isVisible());
    // Its Setup is open to choose its port; the first jig's COM 1 cannot be chosen and says why.
    ASSERT_NE(second.SET_Form_Setup, nullptr);
    const auto item = [&](int i) {
        return second.SET_Form_Setup->SET_RadioGrp_ComPort->findChildren<QRadioButton*>().at(i);
    };
    EXPECT_FALSE(item(0)->isEnabled());
    EXPECT_TRUE(item(2)->isEnabled());
    EXPECT_TRUE(second.SET_Form_Setup->SET_Label_Devices->text().startsWith("COM 1 is another jig's port"))
        << second.SET_Form_Setup->SET_Label_Devices->text().toStdString();
    second.SET_Form_Setup->SetItemIndex(2);
    second.SET_Form_Setup->SET_BitBtn_OK->click();
    ASSERT_TRUE(WaitFor([&] { return second.SET_Form_Setup == nullptr; }));
    EXPECT_EQ(second.MF_Form_MainForm->windowTitle(), "Velmar Factory Tester - COM3");
    EXPECT_EQ(first.MF_Form_MainForm->windowTitle(), "Velmar Factory Tester");
    EXPECT_EQ(second.COM_LVL0_Serial->ApdComPort1->ComNumber(), 3);

    // The next takes COM 2, then COM 4; a fifth is refused in words.
    first.MF_Form_MainForm->OpenJig1->trigger();
    first.MF_Form_MainForm->OpenJig1->trigger();
    ASSERT_EQ(bench->Jigs().size(), 4u);
    EXPECT_EQ(ComPortNumber(Jig(2).Dat), 2);
    EXPECT_EQ(ComPortNumber(Jig(3).Dat), 4);
    first.MF_Form_MainForm->OpenJig1->trigger();
    EXPECT_EQ(bench->Jigs().size(), 4u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains("Every port, COM 1 to COM 4, has its jig")) << boxes[0].toStdString();

    // Another jig's window closes that jig alone.
    Jig(2).MF_Form_MainForm->CloseJig1->trigger();
    ASSERT_TRUE(WaitFor([&] { return bench->Jigs().size() == 3u; }));
    EXPECT_TRUE(first.MF_Form_MainForm->isVisible());

    // File, Exit from any window keeps the other jigs' ports; the settings file stays the first's.
    Jig(1).MF_Form_MainForm->Exit1->trigger();
    QSettings kept(QString::fromLatin1(JigsFileName), QSettings::IniFormat);
    ASSERT_EQ(kept.beginReadArray("jigs"), 2);
    kept.setArrayIndex(0);
    EXPECT_EQ(kept.value("ComPort").toInt(), 3);
    kept.setArrayIndex(1);
    EXPECT_EQ(kept.value("ComPort").toInt(), 4);
    kept.endArray();
    EXPECT_EQ(QFile(QString::fromLatin1(SettingsFileName)).size(), SettingsRecordSize);

    // The next start opens them again.
    DestroyStation();
    CreateStation();
    bench = StationBench();
    ASSERT_EQ(bench->Jigs().size(), 3u);
    EXPECT_EQ(Jig(1).MF_Form_MainForm->windowTitle(), "Velmar Factory Tester - COM3");
    EXPECT_EQ(Jig(2).MF_Form_MainForm->windowTitle(), "Velmar Factory Tester - COM4");
}
