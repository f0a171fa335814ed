// The main window as start-up leaves it, and its toolbar, menus and status bar.
#include "StationFixture.h"
#include "app/ABO_Form.h"
#include "app/HelpWindow.h"
#include "app/MainForm.h"
#include "app/SET_Form.h"
#include "decoders/PanelView.h"
#include "messages/Txfunc_unit.h"
#include "monitor/MON_Form.h"
#include "panels/TAspen_Form.h"
#include "panels/TBirch_Form.h"
#include "panels/TCedar_Form.h"
#include "panels/TLarch_Form.h"

#include "comms/Com_lvl1.h"
#include "panels/TShape.h"
#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QEnterEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPort>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

namespace {
// Unwraps the workspace's active subwindow to the form inside it, so a test can compare the result
// directly with the jig's form pointers. With no active subwindow it gives null, and such a
// comparison fails instead of crashing.
QWidget* FrontPanel(TStationJig& jig) {
    QMdiSubWindow* active = jig.MF_Form_MainForm->MdiArea()->activeSubWindow();
    return active ? active->widget() : nullptr;
}

// Collects the checked buttons in the fixed order Aspen, Birch, Cedar, Larch. Comparing the result
// with a one-element list therefore also proves that the other three are up.
std::vector<QToolButton*> DownModelButtons(TStationJig& jig) {
    std::vector<QToolButton*> down;
    for (QToolButton* b : {jig.MF_Form_MainForm->MF_SpeedBtn_Aspen, jig.MF_Form_MainForm->MF_SpeedBtn_Birch,
                           jig.MF_Form_MainForm->MF_SpeedBtn_Cedar, jig.MF_Form_MainForm->MF_SpeedBtn_Larch})
        if (b->isChecked()) down.push_back(b);
    return down;
}

// A file that cannot be opened and an empty file both come back as an empty array, so a test that
// needs to know whether the file exists has to ask QFile.
QByteArray SettingsFile() {
    QFile file(QString::fromLatin1(SettingsFileName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs action once the modal dialog that the handler opens is showing.
template <typename Action> void WhenModalShows(Action action) {
    // The zero timer fires once an event loop runs, so this must be queued before the handler is
    // triggered. The action is copied into the lambda because this function returns before it
    // runs; what the action itself captures by reference must stay alive until the dialog has
    // gone. If no dialog appears before the wait gives up, the action is handed null.
    QTimer::singleShot(0, [action] {
        WaitFor([] { return QApplication::activeModalWidget() != nullptr; });
        action(qobject_cast<QDialog*>(QApplication::activeModalWidget()));
    });
}
} // namespace

using MainWindowTest = StationTest;

TEST_F(MainWindowTest, AfterStartUpLarchInFrontNoModelAndPortClosed) {
    ASSERT_TRUE(jig.MF_Form_MainForm && jig.MON_Form_Monitor && jig.TBirch_Form_Main &&
                jig.TCedar_Form_Main && jig.TLarch_Form_Main);
    // The Aspen panel does not exist until its button is first clicked, which is why the workspace
    // below counts three subwindows and not four.
    EXPECT_EQ(jig.TAspen_Form_Main, nullptr);
    EXPECT_EQ(FrontPanel(jig), jig.TLarch_Form_Main);
    EXPECT_TRUE(jig.MF_Form_MainForm->MdiArea()->activeSubWindow()->isMaximized());
    EXPECT_EQ(jig.MF_Form_MainForm->MdiArea()->subWindowList().size(), 3);
    EXPECT_TRUE(DownModelButtons(jig).empty());
    EXPECT_EQ(jig.Dat.SelectedModel, ModelNone);
    EXPECT_FALSE(SerialPortIsOpen(jig));
    EXPECT_EQ(jig.COM_LVL0_Serial->ApdComPort1->ComNumber(), 1); // no settings file: COM 1
    EXPECT_FALSE(jig.MON_Form_Monitor->isVisible());
    EXPECT_FALSE(jig.MF_Form_MainForm->SerialMonitor1->isVisible());
    EXPECT_EQ(jig.MF_Form_MainForm->windowTitle(), "Velmar Factory Tester");
    EXPECT_EQ(QApplication::applicationDisplayName(), "VelmarFP");
    // The sum covers the central widget and the status bar; the menu bar's height is not part of
    // it.
    EXPECT_EQ(jig.MF_Form_MainForm->centralWidget()->height() + jig.MF_Form_MainForm->MF_StatusBar->height(),
              434);
    EXPECT_EQ(jig.MF_Form_MainForm->MdiArea()->width(), 632);
    EXPECT_EQ(jig.MF_Form_MainForm->width(), 632 + RunPanelWidth); // the run's column beside the panels
}

TEST_F(MainWindowTest, ModelGroupSelectsBringsForwardAndReleasesTheDownButton) {
    auto* mf = jig.MF_Form_MainForm;
    QTest::mouseClick(mf->MF_SpeedBtn_Birch, Qt::LeftButton);
    EXPECT_EQ(jig.Dat.SelectedModel, ModelBirch);
    EXPECT_EQ(FrontPanel(jig), jig.TBirch_Form_Main);
    // Comparing the whole list checks two things at once: Birch is down, and no other model button
    // stayed down with it.
    EXPECT_EQ(DownModelButtons(jig), std::vector<QToolButton*>{mf->MF_SpeedBtn_Birch});

    QTest::mouseClick(mf->MF_SpeedBtn_Larch, Qt::LeftButton);
    EXPECT_EQ(jig.Dat.SelectedModel, ModelLarch);
    EXPECT_EQ(FrontPanel(jig), jig.TLarch_Form_Main);
    EXPECT_EQ(DownModelButtons(jig), std::vector<QToolButton*>{mf->MF_SpeedBtn_Larch});

    // Pressing the down button raises it, and still selects its model and panel.
    QTest::mouseClick(mf->MF_SpeedBtn_Cedar, Qt::LeftButton);
    // The first click puts Cedar down. This second one lets it up again, so the group has to allow
    // a state with no button down.
    QTest::mouseClick(mf->MF_SpeedBtn_Cedar, Qt::LeftButton);
    EXPECT_TRUE(DownModelButtons(jig).empty());
    EXPECT_EQ(jig.Dat.SelectedModel, ModelCedar);
    EXPECT_EQ(FrontPanel(jig), jig.TCedar_Form_Main);

    // Set down in code (the identity report): no click handler runs.
    mf->SetModelButtonDown(ModelBirch);
    EXPECT_EQ(DownModelButtons(jig), std::vector<QToolButton*>{mf->MF_SpeedBtn_Birch});
    // Birch is down while Cedar is still the selected model: the button state and SelectedModel
    // are separate, and setting one in code does not carry the other along.
    EXPECT_EQ(jig.Dat.SelectedModel, ModelCedar);
    EXPECT_EQ(FrontPanel(jig), jig.TCedar_Form_Main);
    mf->SetModelButtonDown(ModelLarch);
    EXPECT_EQ(DownModelButtons(jig), std::vector<QToolButton*>{mf->MF_SpeedBtn_Larch});
    EXPECT_FALSE(SerialPortIsOpen(jig)); // choosing a model opens nothing
}

TEST_F(MainWindowTest, AspenPanelIsMadeOnTheFirstClickOnly) {
    QTest::mouseClick(jig.MF_Form_MainForm->MF_SpeedBtn_Aspen, Qt::LeftButton);
    TTAspen_Form_Main* first = jig.TAspen_Form_Main;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FrontPanel(jig), first);
    EXPECT_EQ(jig.Dat.SelectedModel, ModelAspen);

    QTest::mouseClick(jig.MF_Form_MainForm->MF_SpeedBtn_Larch, Qt::LeftButton);
    QTest::mouseClick(jig.MF_Form_MainForm->MF_SpeedBtn_Aspen, Qt::LeftButton);
    // The same pointer after going to Larch and back means the form was brought forward again and
    // not built a second time. The subwindow count agrees: three from start-up plus this one makes
    // four.
    EXPECT_EQ(jig.TAspen_Form_Main, first);
    EXPECT_EQ(FrontPanel(jig), first);
    EXPECT_EQ(jig.MF_Form_MainForm->MdiArea()->subWindowList().size(), 4);
}

TEST_F(MainWindowTest, ClearResetsKeyResultsAndTheReadResultOnly) {
    // Select something other than the start-up state, no model with Larch in front, so that a
    // Clear which wrongly reset the selection or the front panel would show up at the end.
    QTest::mouseClick(jig.MF_Form_MainForm->MF_SpeedBtn_Cedar, Qt::LeftButton);
    for (int& cell : jig.Dat.KeyResults)
        cell = 2;
    // Pointers to the panels' own shape lists, in the order Birch, Cedar, Larch, so index 2 below
    // is Larch. The Aspen panel is left out because it has not been made here.
    const std::vector<TKeyShape>* panels[] = {
        &jig.TBirch_Form_Main->KeyShapes, &jig.TCedar_Form_Main->KeyShapes, &jig.TLarch_Form_Main->KeyShapes};
    for (int32_t model : {ModelBirch, ModelCedar, ModelLarch})
        jig.Panels().RepaintKeys(model);
    // Proves that the value 2 really reached the drawing as green. Without it, shapes that had
    // stayed white all along would pass the check after Clear.
    ASSERT_EQ(panels[2]->front().shape->brushColor(), clGreen);
    jig.TLarch_Form_Main->TLarch_Label_ReadResult->setText(QStringLiteral("Hello EEPROM"));

    QTest::mouseClick(jig.MF_Form_MainForm->MF_SpeedButton_Clear, Qt::LeftButton);
    for (int cell : jig.Dat.KeyResults)
        EXPECT_EQ(cell, 0);
    // The drawings follow the table at once, not at the next key report.
    for (const auto* keys : panels)
        for (const TKeyShape& key : *keys)
            EXPECT_EQ(key.shape->brushColor(), clWhite) << key.cell;
    EXPECT_EQ(jig.TLarch_Form_Main->TLarch_Label_ReadResult->text(), "Read Result");
    EXPECT_EQ(jig.Dat.SelectedModel, ModelCedar);
    EXPECT_EQ(FrontPanel(jig), jig.TCedar_Form_Main);
    EXPECT_FALSE(SerialPortIsOpen(jig));
}

TEST_F(MainWindowTest, StartTwiceResetsTheLinkTwiceOnTheSameOpenPort) {
    // Qt delivers keyboard shortcuts to the active window, so the Alt keys below would go nowhere
    // without this and the wait after it.
    jig.MF_Form_MainForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(jig.MF_Form_MainForm));
    // Alt+S presses Start although the speed button takes no focus.
    QTest::keyClick(jig.MF_Form_MainForm, Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([this] { return SerialPortIsOpen(jig); }));
    EXPECT_EQ(jig.ComLvl1.Stats.FullLinkResets, 1u);
    // The counter shows that the reset was asked for; this shows that the link request really left
    // through the port and reached the other end of the line.
    ASSERT_TRUE(WaitFor([&] { return pty.Drain().contains(LinkRequestOnLine()); }));

    // Forget the bytes of the first request, so that the wait below can be met by the second press
    // alone.
    pty.received.clear();
    QTest::mouseClick(jig.MF_Form_MainForm->MF_SpeedButton_Start, Qt::LeftButton);
    EXPECT_TRUE(SerialPortIsOpen(jig));
    EXPECT_EQ(jig.ComLvl1.Stats.FullLinkResets, 2u);
    ASSERT_TRUE(WaitFor([&] { return pty.Drain().contains(LinkRequestOnLine()); }));
    // Pressing Start with the port already open must not be reported to the operator as an error.
    EXPECT_TRUE(boxes.empty());

    // Alt+C presses Clear.
    jig.Dat.KeyResults[5] = 1;
    QTest::keyClick(jig.MF_Form_MainForm, Qt::Key_C, Qt::AltModifier);
    // The cell was set to 1 just above, so reading 0 here means that the shortcut reached Clear's
    // handler.
    EXPECT_TRUE(WaitFor([this] { return jig.Dat.KeyResults[5] == 0; }));
}

TEST_F(MainWindowTest, StartReportsHeldAndMissingPortsWithoutResettingTheLink) {
    {
        // Another program holds the port: the station's own message.
        QSerialPort other(pty.slavePath);
        // QSerialPort takes the device for exclusive use, which makes the station's own open fail.
        // The lock goes when this object leaves the block, so it plays no part in the second case.
        ASSERT_TRUE(other.open(QIODevice::ReadWrite));
        QTest::mouseClick(jig.MF_Form_MainForm->MF_SpeedButton_Start, Qt::LeftButton);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, MessageKind::Error);
        EXPECT_EQ(boxes[0].text, "Wrong COM Port specified. \nPlease change your COM Port.");
        EXPECT_FALSE(SerialPortIsOpen(jig));
        // A failed open has to stop before the link reset; a count of 1 here would mean that the
        // link was started on a closed port.
        EXPECT_EQ(jig.ComLvl1.Stats.FullLinkResets, 0u);
    }
    // No such device: the component's own message in the default error report, from the click.
    jig.Dat.SettingsRecord.ComPortIndex = 1;
    QTest::mouseClick(jig.MF_Form_MainForm->MF_SpeedButton_Start, Qt::LeftButton);
    // The boxes add up over the test, so the first message is still at index 0 and the new one is
    // at index 1.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].title, "VelmarFP");
    EXPECT_TRUE(boxes[1].text.contains("No such file or directory")) << boxes[1].text.toStdString();
    EXPECT_FALSE(SerialPortIsOpen(jig));
    EXPECT_EQ(jig.ComLvl1.Stats.FullLinkResets, 0u);
}

namespace {
// Runs the message loop until something ends it; 1 if it had to be stopped.
int RunLoopUntilEnded() {
    // The watchdog is local: when the loop ends by itself, the timer is destroyed on return and
    // cannot stop a later loop. It fires after 10000 ms, that is 10 seconds, and the exit code 1
    // then fails the callers, which expect 0.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(10000);
    return QApplication::exec();
}
} // namespace

TEST_F(MainWindowTest, ExitSavesTheSettingsAndEndsTheLoop) {
    jig.Dat.SettingsRecord.ComPortIndex = 2;
    // Queued and not called directly, because a request to quit made before exec has started would
    // have no effect on the loop.
    QTimer::singleShot(0, [this] { jig.MF_Form_MainForm->Exit1->trigger(); });
    EXPECT_EQ(RunLoopUntilEnded(), 0);
    // The port index 2 comes first as four bytes with the lowest first, 02 00 00 00, followed by
    // 28 zero bytes: 32 bytes in all.
    EXPECT_EQ(SettingsFile(), QByteArray::fromHex("02000000") + QByteArray(28, '\0'));
}

TEST_F(MainWindowTest, CloseBoxEndsTheLoopWithoutSavingEvenWithTheGuideOpen) {
    // By default Qt ends the loop when the last window closes, so the open guide could keep the
    // program running after the main window has gone. Opening it first makes the test cover that
    // case.
    jig.MF_Form_MainForm->Contents1->trigger();
    jig.Dat.SettingsRecord.ComPortIndex = 2;
    QTimer::singleShot(0, [this] { jig.MF_Form_MainForm->close(); });
    EXPECT_EQ(RunLoopUntilEnded(), 0);
    // Start-up found no settings file, so one that exists now could only have been written by
    // closing the window.
    EXPECT_FALSE(QFile::exists(QString::fromLatin1(SettingsFileName)));
}

TEST_F(MainWindowTest, StatusBarShowsTheHintUnderTheMouseAndOfTheMenu) {
    QStatusBar* bar = jig.MF_Form_MainForm->MF_StatusBar;
    // The event is sent straight to the widgets, so the test does not depend on where the mouse
    // really is. The same object serves for the panel and for the toolbar.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(jig.TLarch_Form_Main, &enter);
    EXPECT_EQ(bar->currentMessage(), jig.TLarch_Form_Main->statusTip());
    EXPECT_FALSE(bar->currentMessage().isEmpty());

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(jig.TLarch_Form_Main, &leave);
    QApplication::sendEvent(jig.MF_Form_MainForm->MF_Panel_Toolbar, &enter);
    // The toolbar has no hint of its own, so entering it must clear the panel's text and not leave
    // it standing.
    EXPECT_EQ(bar->currentMessage(), "");

    // showStatusText sends the same status tip event that hovering over the menu item would, so no
    // menu has to be opened. Setup1 has an empty tip, and showing it clears the bar again.
    jig.MF_Form_MainForm->Exit1->showStatusText(jig.MF_Form_MainForm->MainMenu1);
    EXPECT_EQ(bar->currentMessage(), "Exit the program.");
    jig.MF_Form_MainForm->Setup1->showStatusText(jig.MF_Form_MainForm->MainMenu1);
    EXPECT_EQ(bar->currentMessage(), "");
}

TEST_F(MainWindowTest, AboutAndSetupAreMadeForEachUseAndHelpShowsTheGuide) {
    QString version;
    WhenModalShows([&](QDialog* dialog) {
        EXPECT_EQ(dialog, ABO_Form_About);
        // Copy the text while the dialog is alive: after the OK click the form is destroyed and
        // ABO_Form_About goes back to null, so the comparison is made from the copy.
        version = ABO_Form_About->Label2->text();
        EXPECT_EQ(ABO_Form_About->Label1->text(), StationSoftwareCode);
        EXPECT_FALSE(ABO_Form_About->Label3->text().isEmpty());
        QTest::mouseClick(ABO_Form_About->ABO_BitBtn_OK, Qt::LeftButton);
    });
    jig.MF_Form_MainForm->About1->trigger();
    EXPECT_TRUE(WaitFor([] { return ABO_Form_About == nullptr; }));
    EXPECT_EQ(version, VELMAR_TEST_VERSION);

    WhenModalShows([this](QDialog* dialog) {
        EXPECT_EQ(dialog, jig.SET_Form_Setup);
        dialog->reject();
    });
    jig.MF_Form_MainForm->Setup1->trigger();
    // The trigger has already returned while the dialog is still there, so the handler does not
    // block in a loop of its own. The queued action rejects the dialog later, during the wait
    // below.
    EXPECT_NE(jig.SET_Form_Setup, nullptr); // open over the window, the loop going on
    EXPECT_TRUE(WaitFor([this] { return jig.SET_Form_Setup == nullptr; }));

    jig.MF_Form_MainForm->Contents1->trigger();
    ASSERT_NE(jig.MF_Form_MainForm->HelpWindow(), nullptr);
    EXPECT_TRUE(jig.MF_Form_MainForm->HelpWindow()->isVisible());
    const QString guide = jig.MF_Form_MainForm->HelpWindow()->Browser()->toPlainText();
    EXPECT_TRUE(guide.contains("Link Established")) << guide.left(200).toStdString();
}

TEST_F(MainWindowTest, SerialMonitorOpensModallyAndOnlyHides) {
    WhenModalShows([this](QDialog* dialog) {
        EXPECT_EQ(dialog, jig.MON_Form_Monitor);
        dialog->close();
    });
    // The handler is called directly because its menu item is hidden after start-up.
    jig.MF_Form_MainForm->SerialMonitor1Click();
    EXPECT_TRUE(jig.MON_Form_Monitor->isModal());
    EXPECT_TRUE(WaitFor([this] { return !jig.MON_Form_Monitor->isVisible(); }));
    // Unlike About and Setup, whose pointers become null after use, the monitor form outlives its
    // closing; closing it merely makes it invisible.
    EXPECT_NE(jig.MON_Form_Monitor, nullptr);
}

namespace {
// Moves the mouse to a point of a widget as the window system would, entering and leaving widgets
// on the way.
void MoveMouseTo(QWidget* widget, QPoint at) {
    // For a widget, QTest moves the cursor itself, and the enter and leave events come back
    // through the platform's queue. Processing them here means the status bar is up to date when
    // the caller reads it.
    QTest::mouseMove(widget, at);
    QApplication::processEvents();
}

QPoint CentreOf(const QWidget* widget) {
    return widget->rect().center();
}

// A point of a widget over none of its children.
QPoint BarePointOf(QWidget* widget) {
    // Tries a grid of points three pixels apart, starting at (1, 1), and returns the first where
    // childAt finds no child, in the widget's own coordinates. A gap narrower than three pixels
    // can be missed. If nothing is found the test is marked as failed but goes on, with the point
    // (0, 0).
    for (int y = 1; y < widget->height(); y += 3)
        for (int x = 1; x < widget->width(); x += 3)
            if (!widget->childAt(x, y)) return {x, y};
    ADD_FAILURE() << "no bare point in " << widget->objectName().toStdString();
    return {};
}
} // namespace

// Leaving a control with a hint, or entering one without, shows the hint of the nearest enclosing
// control or window that has one.
TEST_F(MainWindowTest, HintFallsBackToTheEnclosingControlWhicheverWayTheMouseCame) {
    QStatusBar* bar = jig.MF_Form_MainForm->MF_StatusBar;
    jig.MF_Form_MainForm->MF_SpeedBtn_Cedar->click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(jig.MF_Form_MainForm));
    TShape* key = nullptr;
    // Not every shape need have a hint. The loop keeps the last one that does, and the assertion
    // below stops the test if there was none.
    for (TShape* shape : jig.TCedar_Form_Main->findChildren<TShape*>())
        if (!shape->statusTip().isEmpty()) key = shape;
    ASSERT_NE(key, nullptr);
    const QString panelHint = jig.TCedar_Form_Main->statusTip();

    MoveMouseTo(key, CentreOf(key));
    EXPECT_EQ(bar->currentMessage(), key->statusTip());
    MoveMouseTo(jig.TCedar_Form_Main, BarePointOf(jig.TCedar_Form_Main));
    EXPECT_EQ(bar->currentMessage(), panelHint) << "from a key out onto the panel";

    jig.MF_Form_MainForm->MF_SpeedBtn_Larch->click();
    QLabel* label = jig.TLarch_Form_Main->TLarch_Label_ReadResult;
    // The fallback is tested only if the label has no hint of its own, so this has to hold before
    // the mouse moves.
    ASSERT_TRUE(label->statusTip().isEmpty());
    MoveMouseTo(jig.TLarch_Form_Main->TLarch_Btn_Write, CentreOf(jig.TLarch_Form_Main->TLarch_Btn_Write));
    EXPECT_EQ(bar->currentMessage(), jig.TLarch_Form_Main->TLarch_Btn_Write->statusTip());
    MoveMouseTo(label, CentreOf(label));
    EXPECT_FALSE(bar->currentMessage().isEmpty());
    EXPECT_NE(bar->currentMessage(), jig.TLarch_Form_Main->TLarch_Btn_Write->statusTip());
    // Works out the expected text by the rule itself: start at the label and climb through the
    // parents to the first one with a hint. The two checks above rule out that this is simply an
    // empty text or the button's old hint left standing.
    EXPECT_EQ(bar->currentMessage(), [&] {
        for (QWidget* w = label; w; w = w->parentWidget())
            if (!w->statusTip().isEmpty()) return w->statusTip();
        return QString();
    }()) << "from a control with a hint onto one without";

    MoveMouseTo(jig.MF_Form_MainForm->MF_Panel_Toolbar, QPoint(5, 5));
    EXPECT_EQ(bar->currentMessage(), "") << "over the toolbar";

    // Setup: an item, the group's frame around it, and the dialog, which has no hint. The main
    // window steps aside, as the offscreen screen gives the mouse to the window that is under it.
    jig.MF_Form_MainForm->hide();
    TSET_Form_Setup setup(jig, jig.MF_Form_MainForm);
    setup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
    QGroupBox* group = setup.SET_RadioGrp_ComPort;
    QWidget* item = group->findChildren<QRadioButton*>().at(2);
    MoveMouseTo(item, CentreOf(item));
    EXPECT_EQ(bar->currentMessage(), "Specify the Serial Communications Port.");
    // Three pixels in from the bottom left corner, to land on the group's frame and not on one of
    // its items. The mouse comes from an item here; further down it reaches the same point from
    // the dialog, so both directions are covered.
    MoveMouseTo(group, QPoint(3, group->height() - 3));
    EXPECT_EQ(bar->currentMessage(), "Specify the Serial Communications Port.");
    MoveMouseTo(&setup, BarePointOf(&setup));
    EXPECT_EQ(bar->currentMessage(), "");
    MoveMouseTo(group, QPoint(3, group->height() - 3));
    EXPECT_EQ(bar->currentMessage(), "Specify the Serial Communications Port.");
}

TEST_F(MainWindowTest, NoControlPopsUpATip) {
    jig.MF_Form_MainForm->MF_SpeedBtn_Larch->click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(jig.MF_Form_MainForm));
    for (QToolButton* button :
         {jig.MF_Form_MainForm->MF_SpeedBtn_Aspen, jig.MF_Form_MainForm->MF_SpeedBtn_Larch,
          jig.TLarch_Form_Main->TLarch_SpeedBtn_RedLED}) {
        MoveMouseTo(button, CentreOf(button));
        // Sends the tooltip request directly instead of waiting for Qt's hover delay, which would
        // make the test slow and dependent on timing.
        QHelpEvent help(QEvent::ToolTip, CentreOf(button), button->mapToGlobal(CentreOf(button)));
        QApplication::sendEvent(button, &help);
        QApplication::processEvents();
        EXPECT_FALSE(QToolTip::isVisible()) << button->text().toStdString();
        // Clears away a tip that did appear, so that a failure on one button does not carry over
        // to the next.
        QToolTip::hideText();
    }
}

// The link's status text at the right of the status bar, beside the hint.
TEST_F(MainWindowTest, LinkStateFieldShowsThePortAndTheLinkTextInColour) {
    QLabel* field = jig.MF_Form_MainForm->MF_Label_LinkState;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(jig.MF_Form_MainForm));
    EXPECT_EQ(field->text(), "Port closed");
    EXPECT_TRUE(jig.MF_Form_MainForm->MF_StatusBar->geometry().contains(
        field->mapTo(jig.MF_Form_MainForm, field->rect().bottomRight())));
    // The workspace is 632 wide, so the field has to start to the right of 316, leaving the left
    // half to the hint.
    EXPECT_GT(field->mapTo(jig.MF_Form_MainForm->MF_StatusBar, QPoint(0, 0)).x(), 632 / 2)
        << "at the right end";
    // The label must be at least as wide as its text, or the operator would see it cut off.
    EXPECT_GE(field->width(), field->fontMetrics().horizontalAdvance(field->text()));

    QTest::mouseClick(jig.MF_Form_MainForm->MF_SpeedButton_Start, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return field->text().startsWith("Link Lost - "); }))
        << field->text().toStdString();
    // The monitor's label and this field have to carry the same link text, whatever follows the
    // dash.
    EXPECT_EQ(field->text(), jig.MON_Form_Monitor->MON_Label_LinkState->text());
    const QColor lost = field->palette().color(QPalette::WindowText);
    // Tests for a clearly red tone instead of one exact colour: red more than twice green. The
    // established state below is tested the other way round.
    EXPECT_GT(lost.red(), 2 * lost.green());

    // The hint panel is unchanged beside it.
    jig.MF_Form_MainForm->Exit1->showStatusText(jig.MF_Form_MainForm->MainMenu1);
    EXPECT_EQ(jig.MF_Form_MainForm->MF_StatusBar->currentMessage(), "Exit the program.");
    EXPECT_TRUE(field->isVisible());

    // Hands the field the established text directly, so its colour can be checked without a unit
    // answering on the line.
    jig.MF_Form_MainForm->ShowLinkState(QString::fromLatin1(LinkTextEstablished));
    const QColor up = field->palette().color(QPalette::WindowText);
    EXPECT_GT(up.green(), 2 * up.red());

    // The monitor's Stop closes the port: the field says so instead of keeping the link's state.
    QTest::mouseClick(jig.MON_Form_Monitor->MON_Btn_Stop, Qt::LeftButton);
    EXPECT_EQ(field->text(), "Port closed");
    EXPECT_GT(field->palette().color(QPalette::WindowText).red(),
              2 * field->palette().color(QPalette::WindowText).green());
}

// The front panel fills the workspace, and there is no title-bar control to shrink it with.
TEST_F(MainWindowTest, PanelAlwaysFillsTheWorkspace) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(jig.MF_Form_MainForm));
    EXPECT_EQ(jig.MF_Form_MainForm->windowTitle(), "Velmar Factory Tester");
    // Qt puts the buttons of a maximised subwindow into the corner of the menu bar. No corner
    // widget at all, or a hidden one, is equally good.
    const QWidget* corner = jig.MF_Form_MainForm->MainMenu1->cornerWidget(Qt::TopRightCorner);
    EXPECT_TRUE(!corner || !corner->isVisible()) << "title-bar controls in the menu bar";
    for (QToolButton* model :
         {jig.MF_Form_MainForm->MF_SpeedBtn_Aspen, jig.MF_Form_MainForm->MF_SpeedBtn_Birch,
          jig.MF_Form_MainForm->MF_SpeedBtn_Cedar, jig.MF_Form_MainForm->MF_SpeedBtn_Larch}) {
        model->click();
        QMdiSubWindow* front = jig.MF_Form_MainForm->MdiArea()->activeSubWindow();
        ASSERT_NE(front, nullptr);
        QApplication::processEvents();
        // Compared with the viewport, the area in which the subwindows are laid out, and only
        // after pending events have been processed, so that the new layout has taken effect.
        EXPECT_EQ(front->geometry(), jig.MF_Form_MainForm->MdiArea()->viewport()->rect())
            << model->text().toStdString();
        EXPECT_TRUE(front->windowFlags().testFlag(Qt::FramelessWindowHint));
        // Qt normally adds a maximised subwindow's title to the main window's in brackets; the
        // title has to stay plain whichever panel is in front.
        EXPECT_EQ(jig.MF_Form_MainForm->windowTitle(), "Velmar Factory Tester");
        // Double-clicking where a title bar would be restores nothing.
        QTest::mouseDClick(front, Qt::LeftButton, {}, QPoint(front->width() / 2, 2));
        EXPECT_TRUE(front->isMaximized());
    }
}

namespace {
// The average brightness of an area, from 0 for black to 255 for white. QRect's right and bottom
// are the last pixels inside it, so the loops include them: a width of 4 from 0 runs from 0 to 3.
// The area is in the picture's pixels, must lie within the picture and must not be empty.
double MeanGrey(const QImage& image, const QRect& area) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum / (area.width() * area.height());
}
} // namespace

TEST_F(MainWindowTest, LatchedSpeedButtonsAreSunkenAndDarker) {
    QTest::mouseClick(jig.MF_Form_MainForm->MF_SpeedBtn_Aspen, Qt::LeftButton); // every panel made
    int checked = 0;
    for (QToolButton* button : jig.MF_Form_MainForm->findChildren<QToolButton*>()) {
        if (!button->isCheckable()) continue;
        SCOPED_TRACE(button->text().toStdString());
        // Remember the state and put it back after both pictures, so the buttons still to come are
        // judged with the others as they were. setChecked does not emit clicked, so click handlers
        // do not run.
        const bool was = button->isChecked();
        button->setChecked(false);
        const QImage raised = button->grab().toImage();
        button->setChecked(true);
        const QImage latched = button->grab().toImage();
        button->setChecked(was);
        // Picture pixels per logical pixel: 1 at normal scale, 1.5 when the display is scaled by
        // that much.
        const double ratio = latched.width() / double(button->width());
        // Leaves out four picture pixels on each side, so that the bevel does not count towards
        // the brightness of the face.
        const QRect face = QRect(QPoint(0, 0), latched.size()).adjusted(4, 4, -4, -4);
        EXPECT_LT(MeanGrey(latched, face), MeanGrey(raised, face) - 40) << "face not clearly darker";
        // Sunken: shadow along the top and left edge, light along the bottom and right.
        const int edge = std::max(1, int(ratio));
        const QRect top(0, 0, latched.width(), edge),
            bottom(0, latched.height() - edge, latched.width(), edge);
        const QRect left(0, 0, edge, latched.height()),
            right(latched.width() - edge, 0, edge, latched.height());
        EXPECT_LT(MeanGrey(latched, top), MeanGrey(latched, bottom) - 60);
        EXPECT_LT(MeanGrey(latched, left), MeanGrey(latched, right) - 60);
        ++checked;
    }
    // Without a minimum count, a loop that found no checkable button would pass without having
    // tested anything.
    EXPECT_GE(checked, 4) << "the model buttons at least";
}

namespace {
// A frame from the unit handed to the link as the receive drain hands it.
void LinkHandles(TStationJig& jig, std::initializer_list<uint8_t> message) {
    jig.ComLvl00.CurrentFrame[0] = static_cast<uint8_t>(message.size());
    std::copy(message.begin(), message.end(), &jig.ComLvl00.CurrentFrame[1]);
    LinkStep(jig);
}
} // namespace

// The notice stays while the mouse moves over the panels (whose hints take the rest of the bar)
// until Clear.
TEST_F(MainWindowTest, TransferGivenUpWhenTheUnitStartsAgainIsToldInTheStatusBarUntilClear) {
    jig.MF_Form_MainForm->MF_SpeedButton_Start->click();
    ASSERT_TRUE(SerialPortIsOpen(jig));
    LinkHandles(jig, {0x01, 0x0E, 0x01, 0x01});
    LinkHandles(jig, {0x01, 0x0E, 0x01, 0x01});
    LinkHandles(jig, {0x02, 0x01, 0x01, 0x00});
    // The three frames above have to bring the link up first, since the loss tested below is that
    // of a transfer under way on an established link.
    ASSERT_EQ(jig.ComLvl1.LinkState, LinkEstablished);
    TxLeds(jig, 1); // goes out, unacknowledged
    // The frame that opened the exchange comes again while the LED transfer is still waiting for
    // its acknowledgement. The link takes this as the unit starting over, gives the transfer up
    // and counts it as lost.
    LinkHandles(jig, {0x01, 0x0E, 0x01, 0x01});
    EXPECT_EQ(jig.ComLvl1.Stats.TransfersLost, 1u);
    QLabel* notice = jig.MF_Form_MainForm->MF_Label_Notice;
    EXPECT_EQ(notice->text(), QString::fromLatin1(TransferLostText));

    // Entering and leaving a panel changes the hint in the same status bar. The notice has a label
    // of its own and must come through both unchanged.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(jig.TLarch_Form_Main, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(jig.TLarch_Form_Main, &leave);
    EXPECT_EQ(notice->text(), QString::fromLatin1(TransferLostText));

    QTest::mouseClick(jig.MF_Form_MainForm->MF_SpeedButton_Clear, Qt::LeftButton);
    EXPECT_TRUE(notice->text().isEmpty());
}
