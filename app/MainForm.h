#pragma once
// The station's main window: an MDI frame whose toolbar starts the link, clears the key results
// and picks the model under test, whose menus leave, set up, open the serial monitor, the help
// and the about box, and whose status bar shows the hint under the mouse.
#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <map>

class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolButton;
class THelpWindow;
class TRunPanel;
class TStatusReporter;
class TStationJig;

class TMF_Form_MainForm : public QMainWindow {
    Q_OBJECT
  public:
    explicit TMF_Form_MainForm(TStationJig& owner, QWidget* parent = nullptr);
    ~TMF_Form_MainForm() override;

    // The jig this window is the main window of.
    TStationJig& jig;

    QFrame* MF_Bevel_AbovePanel;
    QFrame* MF_Panel_Toolbar;
    QToolButton* MF_SpeedButton_Start;
    QToolButton* MF_SpeedButton_Clear;
    QToolButton* MF_SpeedBtn_Aspen;
    QToolButton* MF_SpeedBtn_Birch;
    QToolButton* MF_SpeedBtn_Cedar;
    QToolButton* MF_SpeedBtn_Larch;
    // Every model's button by model code.
    std::map<int32_t, QToolButton*> ModelButtons;
    QStatusBar* MF_StatusBar;
    // The last command to the unit lost or refused, at the right of the status bar: the hint
    // under the mouse takes the rest of the bar, so it would wipe a notice shown there. Clear
    // empties it.
    QLabel* MF_Label_Notice;
    // The link's status text at the right end of the status bar, beside the hint.
    QLabel* MF_Label_LinkState;
    QMenuBar* MainMenu1;
    QMenu* File1;
    QAction* SaveTestRecord1;
    QAction* NextUnit1;
    QAction* Records1;
    QAction* OpenJig1;  // another jig on this PC, in a window of its own
    QAction* CloseJig1; // another jig's window only: closes that jig
    QAction* Exit1;
    QMenu* Options1;
    QAction* Setup1;
    QAction* SerialMonitor1;
    QMenu* Help1;
    QAction* Contents1;
    QAction* About1;

    // The unit's run beside the panels.
    TRunPanel* RunPanel;
    TStatusReporter* StatusReporter = nullptr; // the jig's state for the line's view

    // The four model buttons: pressing one raises the others, pressing the down one raises it.
    QActionGroup* MF_Group_Models;

    QMdiArea* MdiArea() const;

    // Puts a panel into its own child window of the MDI area.
    QMdiSubWindow* AddPanel(QWidget* form, Qt::WindowFlags flags);

    // Sets that model's toolbar button down and raises the others, without running a click
    // handler. A value that is no model leaves the buttons as they are.
    void SetModelButtonDown(int model);

    // Shows the link's status text in the status bar: green while the link is established.
    void ShowLinkState(const QString& text);
    // After something that may have closed the port (Stop, a change of port): a closed port
    // shows as such, not as the last state of its link.
    void ShowLinkStateOfClosedPort();

    // The caption naming the jig (after its port changed), on the main window and the monitor.
    void ShowCaption();

    // The help window, once Help, Contents has made it.
    THelpWindow* HelpWindow() const { return helpWindow; }

  public slots:
    void FormCreate();
    void DisplayHint(const QString& hint);
    void MF_SpeedButton_StartClick();
    void MF_SpeedButton_ClearClick();
    // A model button: the model's panel, made on first use, to the front and its run begun.
    void ModelButtonClick(int32_t model);
    void NextUnit1Click();
    void MF_SpeedBtn_AspenClick();
    void MF_SpeedBtn_BirchClick();
    void MF_SpeedBtn_CedarClick();
    void MF_SpeedBtn_LarchClick();
    void SaveTestRecord1Click();
    void Records1Click();
    void Exit1Click();
    void OpenJig1Click();
    void CloseJig1Click();
    void Setup1Click();
    void SerialMonitor1Click();
    void Contents1Click();
    void About1Click();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildToolbar(QWidget* client);
    void BuildMenu();
    void SelectModel(int model, QWidget* panel);
    // Whether the window may close: its jig's run settled, or every jig's for the first.
    void Settle(std::function<void(bool)> done);
    // After the window has closed: another jig goes, the first ends the station.
    void Closed();

    QMdiArea* mdiArea;
    THelpWindow* helpWindow = nullptr;
    bool leaving = false; // File, Exit has settled the run: the close that follows asks nothing
};

// What the status bar shows for the link while the port is closed.
extern const char* const PortClosedLinkText;

// Width of the run's column, right of the panels' area.
constexpr int RunPanelWidth = 232;

// Loads the settings file into the jig and hands its serial port the number, as the main window
// does when it is made.
void LoadStationSettings(TStationJig& jig);
