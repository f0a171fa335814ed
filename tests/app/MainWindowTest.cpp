// The main window as start-up leaves it, and its toolbar, menus and status bar.
#include "StationFixture.h"
#include "app/ABO_Form.h"
#include "app/HelpWindow.h"
#include "app/MainForm.h"
#include "app/SET_Form.h"
#include "monitor/MON_Form.h"
#include "panels/TAspen_Form.h"
#include "panels/TBirch_Form.h"
#include "panels/TCedar_Form.h"
#include "panels/TLarch_Form.h"

#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSerialPort>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

namespace {
QWidget* FrontPanel() {
    QMdiSubWindow* active = MF_Form_MainForm->MdiArea()->activeSubWindow();
    return active ? active->widget() : nullptr;
}

std::vector<QToolButton*> DownModelButtons() {
    std::vector<QToolButton*> down;
    for (QToolButton* b : {MF_Form_MainForm->MF_SpeedBtn_Aspen, MF_Form_MainForm->MF_SpeedBtn_Birch,
                           MF_Form_MainForm->MF_SpeedBtn_Cedar, MF_Form_MainForm->MF_SpeedBtn_Larch})
        if (b->isChecked()) down.push_back(b);
    return down;
}

QByteArray SettingsFile() {
    QFile file(QString::fromLatin1(SettingsFileName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs action once the modal dialog that the handler opens is showing.
template <typename Action> void WhenModalShows(Action action) {
    QTimer::singleShot(0, [action] {
        WaitFor([] { return QApplication::activeModalWidget() != nullptr; });
        action(qobject_cast<QDialog*>(QApplication::activeModalWidget()));
    });
}
} // namespace

using MainWindowTest = StationTest;

TEST_F(MainWindowTest, AfterStartUpLarchInFrontNoModelAndPortClosed) {
    ASSERT_TRUE(MF_Form_MainForm && MON_Form_Monitor && TBirch_Form_Main && TCedar_Form_Main &&
                TLarch_Form_Main);
    EXPECT_EQ(TAspen_Form_Main, nullptr);
    EXPECT_EQ(FrontPanel(), TLarch_Form_Main);
    EXPECT_TRUE(MF_Form_MainForm->MdiArea()->activeSubWindow()->isMaximized());
    EXPECT_EQ(MF_Form_MainForm->MdiArea()->subWindowList().size(), 3);
    EXPECT_TRUE(DownModelButtons().empty());
    EXPECT_EQ(Dat.SelectedModel, ModelNone);
    EXPECT_FALSE(SerialPortIsOpen());
    EXPECT_EQ(COM_LVL0_Serial->ApdComPort1->ComNumber(), 1); // no settings file: COM 1
    EXPECT_FALSE(MON_Form_Monitor->isVisible());
    EXPECT_FALSE(MF_Form_MainForm->SerialMonitor1->isVisible());
    // The frame's caption, followed by the maximised child's as MDI frames show it.
    EXPECT_TRUE(MF_Form_MainForm->windowTitle().startsWith("Velmar Factory Tester"));
    EXPECT_EQ(QApplication::applicationDisplayName(), "VelmarFP");
    EXPECT_EQ(MF_Form_MainForm->centralWidget()->height() + MF_Form_MainForm->MF_StatusBar->height(), 434);
    EXPECT_EQ(MF_Form_MainForm->MdiArea()->width(), 632);
    EXPECT_EQ(MF_Form_MainForm->width(), 632 + RunPanelWidth); // the run's column beside the panels
}

TEST_F(MainWindowTest, ModelGroupSelectsBringsForwardAndReleasesTheDownButton) {
    auto* mf = MF_Form_MainForm;
    QTest::mouseClick(mf->MF_SpeedBtn_Birch, Qt::LeftButton);
    EXPECT_EQ(Dat.SelectedModel, ModelBirch);
    EXPECT_EQ(FrontPanel(), TBirch_Form_Main);
    EXPECT_EQ(DownModelButtons(), std::vector<QToolButton*>{mf->MF_SpeedBtn_Birch});

    QTest::mouseClick(mf->MF_SpeedBtn_Larch, Qt::LeftButton);
    EXPECT_EQ(Dat.SelectedModel, ModelLarch);
    EXPECT_EQ(FrontPanel(), TLarch_Form_Main);
    EXPECT_EQ(DownModelButtons(), std::vector<QToolButton*>{mf->MF_SpeedBtn_Larch});

    // Pressing the down button raises it, and still selects its model and panel.
    QTest::mouseClick(mf->MF_SpeedBtn_Cedar, Qt::LeftButton);
    QTest::mouseClick(mf->MF_SpeedBtn_Cedar, Qt::LeftButton);
    EXPECT_TRUE(DownModelButtons().empty());
    EXPECT_EQ(Dat.SelectedModel, ModelCedar);
    EXPECT_EQ(FrontPanel(), TCedar_Form_Main);

    // Set down in code (the identity report): no click handler runs.
    mf->SetModelButtonDown(ModelBirch);
    EXPECT_EQ(DownModelButtons(), std::vector<QToolButton*>{mf->MF_SpeedBtn_Birch});
    EXPECT_EQ(Dat.SelectedModel, ModelCedar);
    EXPECT_EQ(FrontPanel(), TCedar_Form_Main);
    mf->SetModelButtonDown(ModelLarch);
    EXPECT_EQ(DownModelButtons(), std::vector<QToolButton*>{mf->MF_SpeedBtn_Larch});
    EXPECT_FALSE(SerialPortIsOpen()); // choosing a model opens nothing
}

TEST_F(MainWindowTest, AspenPanelIsMadeOnTheFirstClickOnly) {
    QTest::mouseClick(MF_Form_MainForm->MF_SpeedBtn_Aspen, Qt::LeftButton);
    TTAspen_Form_Main* first = TAspen_Form_Main;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FrontPanel(), first);
    EXPECT_EQ(Dat.SelectedModel, ModelAspen);

    QTest::mouseClick(MF_Form_MainForm->MF_SpeedBtn_Larch, Qt::LeftButton);
    QTest::mouseClick(MF_Form_MainForm->MF_SpeedBtn_Aspen, Qt::LeftButton);
    EXPECT_EQ(TAspen_Form_Main, first);
    EXPECT_EQ(FrontPanel(), first);
    EXPECT_EQ(MF_Form_MainForm->MdiArea()->subWindowList().size(), 4);
}

TEST_F(MainWindowTest, ClearResetsKeyResultsAndTheReadResultOnly) {
    QTest::mouseClick(MF_Form_MainForm->MF_SpeedBtn_Cedar, Qt::LeftButton);
    for (int& cell : Dat.KeyResults)
        cell = 2;
    TLarch_Form_Main->TLarch_Label_ReadResult->setText(QStringLiteral("Hello EEPROM"));

    QTest::mouseClick(MF_Form_MainForm->MF_SpeedButton_Clear, Qt::LeftButton);
    for (int cell : Dat.KeyResults)
        EXPECT_EQ(cell, 0);
    EXPECT_EQ(TLarch_Form_Main->TLarch_Label_ReadResult->text(), "Read Result");
    EXPECT_EQ(Dat.SelectedModel, ModelCedar);
    EXPECT_EQ(FrontPanel(), TCedar_Form_Main);
    EXPECT_FALSE(SerialPortIsOpen());
}

TEST_F(MainWindowTest, StartTwiceResetsTheLinkTwiceOnTheSameOpenPort) {
    MF_Form_MainForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(MF_Form_MainForm));
    // Alt+S presses Start although the speed button takes no focus.
    QTest::keyClick(MF_Form_MainForm, Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([] { return SerialPortIsOpen(); }));
    EXPECT_EQ(ComLvl1.Stats.FullLinkResets, 1u);
    ASSERT_TRUE(WaitFor([&] { return pty.Drain().contains(LinkRequestOnLine()); }));

    pty.received.clear();
    QTest::mouseClick(MF_Form_MainForm->MF_SpeedButton_Start, Qt::LeftButton);
    EXPECT_TRUE(SerialPortIsOpen());
    EXPECT_EQ(ComLvl1.Stats.FullLinkResets, 2u);
    ASSERT_TRUE(WaitFor([&] { return pty.Drain().contains(LinkRequestOnLine()); }));
    EXPECT_TRUE(boxes.empty());

    // Alt+C presses Clear.
    Dat.KeyResults[5] = 1;
    QTest::keyClick(MF_Form_MainForm, Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([] { return Dat.KeyResults[5] == 0; }));
}

TEST_F(MainWindowTest, StartReportsHeldAndMissingPortsWithoutResettingTheLink) {
    {
        // Another program holds the port: the station's own message.
        QSerialPort other(pty.slavePath);
        ASSERT_TRUE(other.open(QIODevice::ReadWrite));
        QTest::mouseClick(MF_Form_MainForm->MF_SpeedButton_Start, Qt::LeftButton);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, MessageKind::Error);
        EXPECT_EQ(boxes[0].text, "Wrong COM Port specified. \nPlease change your COM Port.");
        EXPECT_FALSE(SerialPortIsOpen());
        EXPECT_EQ(ComLvl1.Stats.FullLinkResets, 0u);
    }
    // No such device: the component's own message in the default error report, from the click.
    Dat.SettingsRecord.ComPortIndex = 1;
    QTest::mouseClick(MF_Form_MainForm->MF_SpeedButton_Start, Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].title, "VelmarFP");
    EXPECT_TRUE(boxes[1].text.contains("No such file or directory")) << boxes[1].text.toStdString();
    EXPECT_FALSE(SerialPortIsOpen());
    EXPECT_EQ(ComLvl1.Stats.FullLinkResets, 0u);
}

namespace {
// Runs the message loop until something ends it; 1 if it had to be stopped.
int RunLoopUntilEnded() {
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(10000);
    return QApplication::exec();
}
} // namespace

TEST_F(MainWindowTest, ExitSavesTheSettingsAndEndsTheLoop) {
    Dat.SettingsRecord.ComPortIndex = 2;
    QTimer::singleShot(0, [] { MF_Form_MainForm->Exit1->trigger(); });
    EXPECT_EQ(RunLoopUntilEnded(), 0);
    EXPECT_EQ(SettingsFile(), QByteArray::fromHex("02000000") + QByteArray(28, '\0'));
}

TEST_F(MainWindowTest, CloseBoxEndsTheLoopWithoutSavingEvenWithTheGuideOpen) {
    MF_Form_MainForm->Contents1->trigger();
    Dat.SettingsRecord.ComPortIndex = 2;
    QTimer::singleShot(0, [] { MF_Form_MainForm->close(); });
    EXPECT_EQ(RunLoopUntilEnded(), 0);
    EXPECT_FALSE(QFile::exists(QString::fromLatin1(SettingsFileName)));
}

TEST_F(MainWindowTest, StatusBarShowsTheHintUnderTheMouseAndOfTheMenu) {
    QStatusBar* bar = MF_Form_MainForm->MF_StatusBar;
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(TLarch_Form_Main, &enter);
    EXPECT_EQ(bar->currentMessage(), TLarch_Form_Main->statusTip());
    EXPECT_FALSE(bar->currentMessage().isEmpty());

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(TLarch_Form_Main, &leave);
    QApplication::sendEvent(MF_Form_MainForm->MF_Panel_Toolbar, &enter);
    EXPECT_EQ(bar->currentMessage(), "");

    MF_Form_MainForm->Exit1->showStatusText(MF_Form_MainForm->MainMenu1);
    EXPECT_EQ(bar->currentMessage(), "Exit the program.");
    MF_Form_MainForm->Setup1->showStatusText(MF_Form_MainForm->MainMenu1);
    EXPECT_EQ(bar->currentMessage(), "");
}

TEST_F(MainWindowTest, AboutAndSetupAreMadeForEachUseAndHelpShowsTheGuide) {
    QString version;
    WhenModalShows([&](QDialog* dialog) {
        EXPECT_EQ(dialog, ABO_Form_About);
        version = ABO_Form_About->Label2->text();
        EXPECT_EQ(ABO_Form_About->Label1->text(), StationSoftwareCode);
        EXPECT_FALSE(ABO_Form_About->Label3->text().isEmpty());
        QTest::mouseClick(ABO_Form_About->ABO_BitBtn_OK, Qt::LeftButton);
    });
    MF_Form_MainForm->About1->trigger();
    EXPECT_EQ(version, VELMAR_TEST_VERSION);
    EXPECT_EQ(ABO_Form_About, nullptr);

    WhenModalShows([](QDialog* dialog) {
        EXPECT_EQ(dialog, SET_Form_Setup);
        dialog->reject();
    });
    MF_Form_MainForm->Setup1->trigger();
    EXPECT_EQ(SET_Form_Setup, nullptr);

    MF_Form_MainForm->Contents1->trigger();
    ASSERT_NE(MF_Form_MainForm->HelpWindow(), nullptr);
    EXPECT_TRUE(MF_Form_MainForm->HelpWindow()->isVisible());
    const QString guide = MF_Form_MainForm->HelpWindow()->Browser()->toPlainText();
    EXPECT_TRUE(guide.contains("Link Established")) << guide.left(200).toStdString();
}

TEST_F(MainWindowTest, SerialMonitorOpensModallyAndOnlyHides) {
    WhenModalShows([](QDialog* dialog) {
        EXPECT_EQ(dialog, MON_Form_Monitor);
        dialog->close();
    });
    MF_Form_MainForm->SerialMonitor1Click();
    EXPECT_NE(MON_Form_Monitor, nullptr);
    EXPECT_FALSE(MON_Form_Monitor->isVisible());
}
