// The unit's run in the station against the unit simulator: every key and every question of
// the model, the EEPROM step, the verdict in the run column, and the saved run in the bench's
// database and on a PostgreSQL server of the test's own, read back with velmar-records.
#include "UnitSimProcess.h"
#include "WaitFor.h"
#include "app/MainForm.h"
#include "app/RunPanel.h"
#include "app/SaveTestRecord.h"
#include "app/StationJig.h"
#include "data/Dat_unit.h"
#include "messages/Com_lvl2.h"
#include "outcome/RunSession.h"
#include "panels/TAspen_Form.h"
#include "panels/TBirch_Form.h"
#include "panels/TCedar_Form.h"
#include "panels/TLarch_Form.h"
#include "platform/MessageBoxes.h"
#include "records/RecordConnection.h"
#include "records/RecordStore.h"
#include "records/RecordsSettings.h"
#include "records/StationRecords.h"
#include "tests/line/DevToolsBrowser.h"
#include "tests/line/LineProcess.h"
#include "tests/records/PostgresServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>

namespace {
constexpr int PatienceMs = 15000; // generous: the machine may be loaded; no timing is judged

// Returns false when the patience runs out and reports nothing itself, so a caller has to assert
// on the result.
bool Until(const std::function<bool()>& cond) {
    return WaitFor(cond, PatienceMs);
}

class RunEndToEnd : public ::testing::Test {
  protected:
    RunEndToEnd() : savedDir(QDir::currentPath()) {
        QDir::setCurrent(QString::fromStdString(dir.Path()));
        // Asked for a serial number means the scan went wrong: cancel, and the save fails.
        jig.Prompts = {[](QWidget*, auto answer) { answer(std::nullopt); },
                       [this](QWidget*, const QString&, auto answer) { answer(folder); },
                       [](QWidget*, const QString&, auto answer) { answer(true); },
                       [](QWidget*, const QString&, auto answer) { answer(UnsavedRunChoice::Discard); }};
        SetMessageBoxSink([](MessageKind, const QString& title, const QString& text) {
            ADD_FAILURE() << "message box " << title.toStdString() << ": " << text.toStdString();
        });
    }
    ~RunEndToEnd() override {
        if (stationMade) {
            jig.DestroyWindows();
            ResetStationRecords();
        }
        if (sim) sim->Stop();
        SetMessageBoxSink({});
        QDir::setCurrent(savedDir);
    }

    void StartUnitAndStation(const char* model, const QString& server = {}) {
        TRecordsSettings settings;
        settings.server = server;
        ASSERT_TRUE(SaveRecordsSettings(settings));
        folder = QDir::current().filePath(QStringLiteral("records"));
        QDir().mkpath(folder);
        sim = std::make_unique<UnitSimProcess>(dir.Path(), std::vector<std::string>{"--model", model});
        ASSERT_TRUE(sim->Start()) << sim->Error();
        jig.CreateWindows();
        stationMade = true;
    }

    const TRun& CurrentRun() const { return jig.Run.Current()->Run(); }

    StepResult ResultOf(const QString& step) const {
        const TRunStep* s = FindStep(CurrentRun(), step);
        return s ? s->result : StepResult::Untested;
    }

    // Sends both commands without waiting for the station to see either. The caller waits for the
    // step's result itself, so that many keys can be sent in one go.
    void PressAndRelease(int key) {
        ASSERT_TRUE(sim->Send("press " + std::to_string(key)));
        ASSERT_TRUE(sim->Send("release " + std::to_string(key)));
    }

    // The step's question is open in the run column; answers it.
    void Answer(const QString& step, bool yes) {
        TRunPanel* panel = jig.MF_Form_MainForm->RunPanel;
        const auto row = [&]() -> const TRunPanel::TQuestionRow* {
            for (const TRunPanel::TQuestionRow& r : panel->QuestionRows())
                if (CurrentRun().steps[static_cast<size_t>(r.step)].name == step) return &r;
            return nullptr;
        };
        ASSERT_TRUE(Until([&] { return row() != nullptr; })) << step.toStdString() << " was not asked";
        QTest::mouseClick(yes ? row()->yes : row()->no, Qt::LeftButton);
        EXPECT_EQ(ResultOf(step), yes ? StepResult::Passed : StepResult::Failed) << step.toStdString();
    }

    // A scanner types into whatever has the focus: the run puts it on the serial number.
    void ScanSerialNumber(const QString& serial) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_EQ(target, jig.MF_Form_MainForm->RunPanel->SerialNumber);
        QTest::keyClicks(target, serial);
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(CurrentRun().serialNumber, serial);
    }

    // Looks at the key steps only; questions and the EEPROM step may still be open. A run without
    // key steps would count as passed.
    bool AllKeysPassed() {
        for (const TRunStep& step : CurrentRun().steps)
            if (step.kind == StepKind::Key && step.result != StepResult::Passed) return false;
        return true;
    }

    // velmar-records' answer over the bench's file, or the server's address.
    static QString Records(const QStringList& args) {
        // The error output is appended to the answer, so a complaint from the tool lands in the
        // text the tests compare and print. A tool that does not finish in time gives a fixed text
        // instead of failing here.
        QProcess tool;
        tool.start(QStringLiteral(VELMAR_RECORDS_PATH), args);
        if (!tool.waitForFinished(PatienceMs)) return QStringLiteral("(velmar-records did not finish)");
        return QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
    }

    // Scans the serial number, saves the run and, once the line's server has it too, reads it
    // back from both; they must say the same. onBench gets the bench's answer, printed with the
    // server's.
    void SaveAndShow(const QString& serial, const PostgresServer& server, QString* onBench) {
        ScanSerialNumber(serial);
        const QString id = CurrentRun().id;
        jig.MF_Form_MainForm->SaveTestRecord1->trigger();
        ASSERT_TRUE(jig.Run.IsSaved());
        // The run goes to the line's server on the records' own thread.
        ASSERT_TRUE(Until([] { return StationRecords().Pending() == 0; }))
            << StationRecords().Status().toStdString();
        *onBench = Records({"show", id, "--db", DefaultRecordsDatabase});
        const QString onServer = Records({"show", id, "--server", server.Address()});
        std::printf("On the bench:\n%s\nOn the line's server:\n%s\n", qPrintable(*onBench),
                    qPrintable(onServer));
        EXPECT_EQ(onServer, *onBench);
    }

    ScopedTempDir dir;
    QString savedDir;
    QString folder;
    std::unique_ptr<UnitSimProcess> sim;
    bool stationMade = false;
    // The station's jig; its windows are made as start-up makes them once the unit is there.
    TStationJig jig;
};

TEST_F(RunEndToEnd, LarchPassesEveryStepAndIsStoredOnTheBenchAndTheLineServer) {
    if (!PostgresServer::Available()) GTEST_SKIP() << "no PostgreSQL server programs";
    PostgresServer server;
    ASSERT_TRUE(server.Start()) << server.Error();
    StartUnitAndStation("larch", server.Address());
    jig.MF_Form_MainForm->MF_SpeedButton_Start->click();
    ASSERT_TRUE(Until([this] { return jig.Run.Model() == ModelLarch; }));
    EXPECT_EQ(CurrentRun().unitVersion, "V2.03");
    EXPECT_EQ(jig.MF_Form_MainForm->RunPanel->Verdict->text(), "INCOMPLETE");

    std::set<int> cells;
    for (const TKeyShape& key : jig.TLarch_Form_Main->KeyShapes)
        if (key.cell != 26) cells.insert(key.cell);
    for (int cell : cells)
        PressAndRelease(cell);
    ASSERT_TRUE(sim->Send("volume 4"));
    ASSERT_TRUE(Until([&] { return AllKeysPassed(); }));
    EXPECT_EQ(ResultOf("Volume knob"), StepResult::Passed);

    TTLarch_Form_Main* larch = jig.TLarch_Form_Main;
    larch->TLarch_SpeedBtn_RedLED->click();
    Answer("Red LED", true);
    larch->TLarch_SpeedBtn_GreenLED->click();
    Answer("Green LED", true);
    larch->TLarch_SpeedBtn_Backlight->click();
    Answer("Backlight", true);
    for (int pattern = 1; pattern <= 3; ++pattern) {
        larch->TLarch_SpeedBtn_TestLCD->click();
        Answer(QStringLiteral("LCD pattern %1").arg(pattern), true);
    }
    larch->TLarch_SpeedBtn_ShowEEicon->click();
    Answer("Icons", true);
    larch->TLarch_TrackBar_Contrast->setValue(larch->TLarch_TrackBar_Contrast->value() + 1);
    Answer("Contrast readable", true);
    EXPECT_EQ(jig.MF_Form_MainForm->RunPanel->Verdict->text(), "INCOMPLETE"); // the EEPROM is left

    // The keys' echoes leave one transfer at a time; on a busy machine they may still fill the
    // outgoing queue, which would refuse the memory read, as it should.
    ASSERT_TRUE(Until([this] { return MsgQueueUsed(jig) == 0; }))
        << MsgQueueUsed(jig) << " bytes still queued";
    larch->TLarch_Btn_Write->click();
    larch->TLarch_Btn_Read->click();
    ASSERT_TRUE(Until([this] { return ResultOf("EEPROM") == StepResult::Passed; }));
    EXPECT_EQ(FindStep(CurrentRun(), "EEPROM")->detail, "read back \"OK\"");
    EXPECT_EQ(jig.MF_Form_MainForm->RunPanel->Verdict->text(), "PASS");

    QString onBench;
    ASSERT_NO_FATAL_FAILURE(SaveAndShow("LR260042", server, &onBench));
    EXPECT_TRUE(onBench.contains(QRegularExpression("Verdict +PASS"))) << onBench.toStdString();
}

TEST_F(RunEndToEnd, CedarFailsOnTheOperatorsNoAndIsStoredOnTheBenchAndTheLineServer) {
    if (!PostgresServer::Available()) GTEST_SKIP() << "no PostgreSQL server programs";
    PostgresServer server;
    ASSERT_TRUE(server.Start()) << server.Error();
    StartUnitAndStation("cedar", server.Address());
    jig.MF_Form_MainForm->MF_SpeedButton_Start->click();
    ASSERT_TRUE(Until([this] { return jig.Run.Model() == ModelCedar; }));
    EXPECT_EQ(CurrentRun().unitVersion, "V2.3");

    for (int key : {5, 7})
        PressAndRelease(key);
    ASSERT_TRUE(Until(
        [this] { return ResultOf(QString::fromLatin1(CedarKeyName(7)).trimmed()) == StepResult::Passed; }));
    Answer("ON/OFF key", true); // asked as the run starts
    jig.TCedar_Form_Main->TCedar_CheckBox_CharSet->click();
    Answer("Character set", false);
    EXPECT_EQ(jig.MF_Form_MainForm->RunPanel->Verdict->text(), "FAIL");
    EXPECT_TRUE(jig.MF_Form_MainForm->RunPanel->Verdict->styleSheet().contains("#c81e1e"));

    QString onBench;
    ASSERT_NO_FATAL_FAILURE(SaveAndShow("CD260007", server, &onBench));
    EXPECT_TRUE(onBench.contains(QRegularExpression("Verdict +FAIL"))) << onBench.toStdString();
    EXPECT_TRUE(onBench.contains(QRegularExpression("failed +Character set"))) << onBench.toStdString();
}

TEST_F(RunEndToEnd, BirchAsksAtF1AndF2) {
    StartUnitAndStation("birch");
    jig.MF_Form_MainForm->MF_SpeedButton_Start->click();
    ASSERT_TRUE(Until([this] { return jig.Run.Model() == ModelBirch; }));
    ASSERT_TRUE(sim->Send("press 13"));
    Answer("Backlight (F1)", true);
    ASSERT_TRUE(sim->Send("release 13"));
    ASSERT_TRUE(sim->Send("press 14"));
    Answer("All segments (F2)", false);
    EXPECT_EQ(jig.MF_Form_MainForm->RunPanel->Verdict->text(), "FAIL");
}

TEST_F(RunEndToEnd, AspenRunIsStartedByHandAndAsksAtPushToTalk) {
    StartUnitAndStation("aspen");
    jig.MF_Form_MainForm->MF_SpeedBtn_Aspen->click();
    ASSERT_EQ(jig.Run.Model(), ModelAspen);
    EXPECT_EQ(CurrentRun().unitVersion, "");
    jig.MF_Form_MainForm->MF_SpeedButton_Start->click();
    ASSERT_TRUE(sim->Send("press 2")); // push-to-talk
    Answer("Push-to-talk digit", true);
    ASSERT_TRUE(sim->Send("release 2"));
    ASSERT_TRUE(Until([this] { return ResultOf("PTT") == StepResult::Passed; }));
}

TEST_F(RunEndToEnd, TheNextUnitIdentifyingItselfStartsANewRun) {
    StartUnitAndStation("larch");
    jig.MF_Form_MainForm->MF_SpeedButton_Start->click();
    ASSERT_TRUE(Until([this] { return jig.Run.Model() == ModelLarch; }));
    jig.TLarch_Form_Main->TLarch_SpeedBtn_RedLED->click();
    Answer("Red LED", true);
    // A click on a panel button takes the focus; Alt+N gives it back to the serial number.
    QTest::mouseClick(jig.TLarch_Form_Main->TLarch_Btn_Write, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), jig.TLarch_Form_Main->TLarch_Btn_Write);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    ScanSerialNumber("LR000001");
    const QString first = CurrentRun().id;

    ASSERT_TRUE(sim->Send("identity"));
    ASSERT_TRUE(Until([&] { return CurrentRun().id != first; }));
    EXPECT_FALSE(jig.Run.Current()->HasResults());
    EXPECT_EQ(CurrentRun().serialNumber, "");
    EXPECT_EQ(jig.MF_Form_MainForm->RunPanel->SerialNumber->text(), "");
    EXPECT_TRUE(jig.MF_Form_MainForm->MF_StatusBar->currentMessage().contains("was not saved"))
        << jig.MF_Form_MainForm->MF_StatusBar->currentMessage().toStdString();
}
} // namespace

// The line's view over the same server, in a real browser: the jig's tile follows a key's step
// result and the save, and today's yield counts the saved run (the times are printed; the bounds
// are generous, as the machine may be busy).
TEST_F(RunEndToEnd, TheLinePageFollowsTheJigsStepsAndItsSave) {
    if (!PostgresServer::Available()) GTEST_SKIP() << "no PostgreSQL server programs";
    if (TDevToolsBrowser::Program().isEmpty()) GTEST_SKIP() << "no chromium";
    PostgresServer server;
    ASSERT_TRUE(server.Start()) << server.Error();
    StartUnitAndStation("larch", server.Address());
    jig.MF_Form_MainForm->MF_SpeedButton_Start->click();
    ASSERT_TRUE(Until([this] { return jig.Run.Model() == ModelLarch; }));
    // The jig's state made the server's tables (the line's view reads only a server that has them).
    ASSERT_TRUE(Until([&] {
        return !Records({"list", "--server", server.Address()}).contains("velmar-records:");
    }));
    TLineProcess line;
    ASSERT_TRUE(line.Start({QStringLiteral("--server"), server.Address()})) << line.Error().toStdString();
    TDevToolsBrowser browser;
    QString error;
    ASSERT_TRUE(browser.Start(&error)) << error.toStdString();
    ASSERT_TRUE(browser.Navigate(line.Url(QStringLiteral("/"))));

    const QString station = CurrentRun().station;
    const auto quoted = [](const QString& text) {
        return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
            .mid(1)
            .chopped(1);
    };
    const auto tileSays = [&](const QString& text) {
        return QStringLiteral(
                   "[...document.querySelectorAll('article.tile')].some(t => t.textContent.includes(%1) "
                   "&& t.textContent.includes(%2))")
            .arg(quoted(station), quoted(text));
    };
    ASSERT_TRUE(browser.WaitUntil(tileSays(QStringLiteral("0 passed, 0 failed")), PatienceMs));

    QElapsedTimer clock;
    clock.start();
    PressAndRelease(5);
    ASSERT_TRUE(browser.WaitUntil(tileSays(QStringLiteral("1 passed, 0 failed")), PatienceMs));
    const qint64 keyShown = clock.elapsed();

    ScanSerialNumber(QStringLiteral("LR260043"));
    clock.restart();
    jig.MF_Form_MainForm->SaveTestRecord1->trigger();
    ASSERT_TRUE(Until([this] { return jig.Run.IsSaved(); }));
    ASSERT_TRUE(browser.WaitUntil(tileSays(QStringLiteral("Savedyes")), PatienceMs));
    ASSERT_TRUE(browser.WaitUntil(
        QStringLiteral("document.getElementById('today').textContent.includes('Larch')"), PatienceMs));
    const qint64 saveShown = clock.elapsed();
    std::printf("The line page showed the key's step %lld ms after the key, and the saved run %lld ms after "
                "Save\n",
                static_cast<long long>(keyShown), static_cast<long long>(saveShown));
    EXPECT_TRUE(browser.TakeProblems().isEmpty());
}
