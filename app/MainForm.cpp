/*
 * Builds a jig's main window and turns its buttons, menus and close requests into calls on that
 * jig. The constructor lays out the widgets and then runs FormCreate, which loads the settings and
 * hooks the window to the jig's run, so that each change of the run refreshes the run panel, the
 * key outlines and the status reporter. Choosing another model, exiting and closing first settle
 * the unsaved run, and since that answer may come later, the rest of the work sits in a callback.
 * The leaving flag marks a window whose questions are done, so that its next close event passes
 * without asking.
 */
#include "app/MainForm.h"

#include "app/ABO_Form.h"
#include "app/Bench.h"
#include "app/HelpWindow.h"
#include "app/ModelPanels.h"
#include "app/NextUnit.h"
#include "app/RecordsDialog.h"
#include "app/RunPanel.h"
#include "app/SET_Form.h"
#include "app/SaveTestRecord.h"
#include "app/StationJig.h"
#include "app/StatusReporter.h"
#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "data/Dat_unit.h"
#include "decoders/Models.h"
#include "decoders/Rxfunc_unit.h"
#include "decoders/SelectedModel.h"
#include "monitor/MON_Form.h"
#include "outcome/RunSession.h"
#include "panels/PanelControls.h"
#include "panels/PanelForm.h"
#include "platform/MdiChild.h"
#include "platform/MessageBoxes.h"
#include "platform/SpeedButtonStyle.h"
#include "platform/StationFont.h"
#include "platform/VelmarApplication.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>

const char* const PortClosedLinkText = "Port closed";

namespace {
constexpr int ClientWidth = 632;
constexpr int ClientHeight = 434;
constexpr int BevelHeight = 2;
constexpr int ToolbarHeight = 39;
constexpr int StatusBarHeight = 19;

QToolButton* SpeedButton(QWidget* parent, const QString& caption, int left, int top, int width, int height) {
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setGeometry(left, top, width, height);
    // A click on the toolbar leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    FitSpeedButtonCaption(button);
    return button;
}

// The application's hint for a place under the mouse: the hint of the widget there or, when it
// has none, of the nearest enclosing widget or window that has one.
QString HintAt(const QWidget* widget) {
    // The climb stops at a window, so a dialog without a hint does not show the hint of the window
    // that opened it. A null widget gives an empty hint.
    for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget())
        if (!widget->statusTip().isEmpty()) return widget->statusTip();
    return {};
}

// Every handler that Qt calls through a connection reports what escapes it.
template <typename Signal>
void ConnectHandler(const typename QtPrivate::FunctionPointer<Signal>::Object* sender, Signal signal,
                    TMF_Form_MainForm* form, void (TMF_Form_MainForm::*handler)()) {
    // The form is the connection's context, so the handler is disconnected when the form is
    // destroyed.
    QObject::connect(sender, signal, form,
                     [form, handler] { RunReportingExceptions([&] { (form->*handler)(); }); });
}

// Side by side without overlapping, each wide enough for its caption in the station's font with
// room either side of the latched button's bevel.
constexpr int FirstModelButtonLeft = 392;
constexpr int ModelButtonWidth = 41;
} // namespace

TMF_Form_MainForm::TMF_Form_MainForm(TStationJig& owner, QWidget* parent) : QMainWindow(parent), jig(owner) {
    setWindowTitle(JigCaption(jig));
    // With CustomizeWindowHint only the listed parts appear; there is no maximise button, which
    // suits a window of fixed size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(StationFont()); // 8 points on the bench PCs' screens

    auto* client = new QWidget(this);
    auto* clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);

    MF_Bevel_AbovePanel = new QFrame(client);
    MF_Bevel_AbovePanel->setObjectName(QStringLiteral("MF_Bevel_AbovePanel"));
    MF_Bevel_AbovePanel->setFrameShape(QFrame::HLine);
    MF_Bevel_AbovePanel->setFrameShadow(QFrame::Sunken);
    MF_Bevel_AbovePanel->setFixedHeight(BevelHeight);
    clientLayout->addWidget(MF_Bevel_AbovePanel);

    MF_Panel_Toolbar = new QFrame(client);
    MF_Panel_Toolbar->setObjectName(QStringLiteral("MF_Panel_Toolbar"));
    MF_Panel_Toolbar->setFrameShape(QFrame::NoFrame);
    MF_Panel_Toolbar->setFixedHeight(ToolbarHeight);
    clientLayout->addWidget(MF_Panel_Toolbar);
    BuildToolbar(MF_Panel_Toolbar);

    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    mdiArea = new QMdiArea(client);
    mdiArea->setObjectName(QStringLiteral("MdiArea"));
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The panels' area keeps its full width; the run panel is added beside it and not taken out of
    // it.
    mdiArea->setFixedWidth(ClientWidth);
    row->addWidget(mdiArea);
    RunPanel = new TRunPanel(jig, client);
    RunPanel->setFixedWidth(RunPanelWidth);
    row->addWidget(RunPanel);
    clientLayout->addLayout(row, 1);
    setCentralWidget(client);

    MF_StatusBar = new QStatusBar(this);
    MF_StatusBar->setObjectName(QStringLiteral("MF_StatusBar"));
    MF_StatusBar->setSizeGripEnabled(false);
    MF_StatusBar->setFixedHeight(StatusBarHeight);
    setStatusBar(MF_StatusBar);
    MF_Label_Notice = new QLabel(MF_StatusBar);
    MF_Label_Notice->setObjectName(QStringLiteral("MF_Label_Notice"));
    // Permanent widgets are not covered by showMessage, so the notice and the link state stay
    // readable while hints come and go.
    MF_StatusBar->addPermanentWidget(MF_Label_Notice);
    MF_Label_LinkState = new QLabel(MF_StatusBar);
    MF_Label_LinkState->setObjectName(QStringLiteral("MF_Label_LinkState"));
    MF_Label_LinkState->setTextFormat(Qt::PlainText);
    MF_Label_LinkState->setContentsMargins(6, 0, 6, 0);
    MF_StatusBar->addPermanentWidget(MF_Label_LinkState);
    ShowLinkState(QString::fromLatin1(PortClosedLinkText));

    // Built before the window is sized, because the menu bar adds to its height.
    BuildMenu();

    // Not resizable: the window is as large as its menu bar and fixed client area.
    client->setFixedSize(ClientWidth + RunPanelWidth, ClientHeight - StatusBarHeight);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));

    // Comes last, because it fills callbacks that use the run panel and the status bar made above.
    FormCreate();
}

TMF_Form_MainForm::~TMF_Form_MainForm() {
    qApp->removeEventFilter(this);
    // The jig outlives its windows, and these functions capture this window, so they are emptied
    // before it goes.
    jig.Run.changed = {};
    jig.Run.notice = {};
    jig.Run.unitChanged = {};
    // The help window has no parent to delete it. When it was never opened the pointer is null and
    // delete does nothing.
    delete helpWindow;
}

void TMF_Form_MainForm::BuildToolbar(QWidget* toolbar) {
    MF_SpeedButton_Start = SpeedButton(toolbar, QStringLiteral("&Start"), 48, 8, 49, 25);
    MF_SpeedButton_Start->setObjectName(QStringLiteral("MF_SpeedButton_Start"));
    MF_SpeedButton_Clear = SpeedButton(toolbar, QStringLiteral("&Clear"), 104, 8, 57, 25);
    MF_SpeedButton_Clear->setObjectName(QStringLiteral("MF_SpeedButton_Clear"));
    ConnectHandler(MF_SpeedButton_Start, &QToolButton::clicked, this,
                   &TMF_Form_MainForm::MF_SpeedButton_StartClick);
    ConnectHandler(MF_SpeedButton_Clear, &QToolButton::clicked, this,
                   &TMF_Form_MainForm::MF_SpeedButton_ClearClick);

    MF_Group_Models = new QActionGroup(this);
    // At most one model is down, and none is allowed too: that is the state before the first
    // choice, and SelectModel returns to it when that choice is cancelled.
    MF_Group_Models->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // A button per model, in the order of the models; the four the window has always had keep
    // their names and handlers.
    struct NamedButton {
        int32_t model;
        QToolButton* TMF_Form_MainForm::*button;
        void (TMF_Form_MainForm::*handler)();
    };
    const NamedButton named[] = {
        {ModelAspen, &TMF_Form_MainForm::MF_SpeedBtn_Aspen, &TMF_Form_MainForm::MF_SpeedBtn_AspenClick},
        {ModelBirch, &TMF_Form_MainForm::MF_SpeedBtn_Birch, &TMF_Form_MainForm::MF_SpeedBtn_BirchClick},
        {ModelCedar, &TMF_Form_MainForm::MF_SpeedBtn_Cedar, &TMF_Form_MainForm::MF_SpeedBtn_CedarClick},
        {ModelLarch, &TMF_Form_MainForm::MF_SpeedBtn_Larch, &TMF_Form_MainForm::MF_SpeedBtn_LarchClick},
    };
    int left = FirstModelButtonLeft;
    // The buttons stand edge to edge, 41 pixels apart: 392, 433, 474 and so on. A model added to
    // the list gets its button here with no further code.
    for (const TModel& model : Models()) {
        const QString caption = QString::fromLatin1(model.name);
        auto* action = new QAction(caption, this);
        action->setCheckable(true);
        MF_Group_Models->addAction(action);
        QToolButton* button = SpeedButton(toolbar, caption, left, 8, ModelButtonWidth, 25);
        left += ModelButtonWidth;
        button->setObjectName(QStringLiteral("MF_SpeedBtn_") + caption);
        // The button takes its caption and checked state from the action, and a click on it
        // triggers the action.
        button->setDefaultAction(action);
        ModelButtons[model.code] = button;
        const NamedButton* own = nullptr;
        for (const NamedButton& n : named)
            if (n.model == model.code) own = &n;
        // A model from the table stores its button in the member of its own and uses its named
        // handler; any other model goes to ModelButtonClick with its code.
        if (own) {
            this->*own->button = button;
            ConnectHandler(action, &QAction::triggered, this, own->handler);
        } else {
            // Copied, so that the connection does not hold on to the loop's reference.
            const int32_t code = model.code;
            QObject::connect(action, &QAction::triggered, this,
                             [this, code] { RunReportingExceptions([&] { ModelButtonClick(code); }); });
        }
    }
}

void TMF_Form_MainForm::BuildMenu() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    File1 = MainMenu1->addMenu(QStringLiteral("&File"));
    SaveTestRecord1 = File1->addAction(QStringLiteral("Save &Test Record..."));
    SaveTestRecord1->setStatusTip(
        QStringLiteral("Save the record of this unit's test to the record folder."));
    SaveTestRecord1->setShortcut(QKeySequence::Save);
    NextUnit1 = File1->addAction(QStringLiteral("&Next Unit"));
    NextUnit1->setStatusTip(QStringLiteral("Begin the run of the next unit of this model."));
    Records1 = File1->addAction(QStringLiteral("&Records..."));
    Records1->setStatusTip(
        QStringLiteral("Where the test records go: folder, database and the line's server."));
    OpenJig1 = File1->addAction(QStringLiteral("Open Another &Jig..."));
    OpenJig1->setStatusTip(QStringLiteral("Open a window for another jig on this PC, on a port of its own."));
    // Only a bench can open another jig, so a window without one does not offer it.
    OpenJig1->setVisible(jig.Bench != nullptr);
    CloseJig1 = File1->addAction(QStringLiteral("C&lose This Jig"));
    CloseJig1->setStatusTip(QStringLiteral("Close this jig's window; the other jigs go on."));
    // The first jig cannot be closed by itself: closing its window ends the station.
    CloseJig1->setVisible(!jig.FirstJig);
    File1->addSeparator();
    Exit1 = File1->addAction(QStringLiteral("E&xit"));
    Exit1->setStatusTip(QStringLiteral("Exit the program."));

    Options1 = MainMenu1->addMenu(QStringLiteral("&Options"));
    Setup1 = Options1->addAction(QStringLiteral("&Setup"));
    SerialMonitor1 = Options1->addAction(QStringLiteral("Serial &Monitor"));
    SerialMonitor1->setVisible(false);

    Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
    Contents1 = Help1->addAction(QStringLiteral("&Contents"));
    About1 = Help1->addAction(QStringLiteral("&About"));

    ConnectHandler(SaveTestRecord1, &QAction::triggered, this, &TMF_Form_MainForm::SaveTestRecord1Click);
    ConnectHandler(NextUnit1, &QAction::triggered, this, &TMF_Form_MainForm::NextUnit1Click);
    ConnectHandler(Records1, &QAction::triggered, this, &TMF_Form_MainForm::Records1Click);
    ConnectHandler(Exit1, &QAction::triggered, this, &TMF_Form_MainForm::Exit1Click);
    ConnectHandler(OpenJig1, &QAction::triggered, this, &TMF_Form_MainForm::OpenJig1Click);
    ConnectHandler(CloseJig1, &QAction::triggered, this, &TMF_Form_MainForm::CloseJig1Click);
    ConnectHandler(Setup1, &QAction::triggered, this, &TMF_Form_MainForm::Setup1Click);
    ConnectHandler(SerialMonitor1, &QAction::triggered, this, &TMF_Form_MainForm::SerialMonitor1Click);
    ConnectHandler(Contents1, &QAction::triggered, this, &TMF_Form_MainForm::Contents1Click);
    ConnectHandler(About1, &QAction::triggered, this, &TMF_Form_MainForm::About1Click);
}

QMdiArea* TMF_Form_MainForm::MdiArea() const {
    return mdiArea;
}

QMdiSubWindow* TMF_Form_MainForm::AddPanel(QWidget* form, Qt::WindowFlags flags) {
    QMdiSubWindow* sub = mdiArea->addSubWindow(form, flags);
    // A panel lives as long as its main window and is reached through its jig: closing
    // its child window only hides it.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    return sub;
}

void TMF_Form_MainForm::SetModelButtonDown(int model) {
    const auto button = ModelButtons.find(model);
    // The handlers listen to triggered, which setChecked does not emit, so pressing a button from
    // code does not choose the model again. The exclusive group lets the other button up. A model
    // without a button is ignored.
    if (button != ModelButtons.end()) button->second->defaultAction()->setChecked(true);
}

void TMF_Form_MainForm::FormCreate() {
    // Installed on the application, so the filter sees the events of all windows and dialogs and
    // not just this one's.
    qApp->installEventFilter(this);
    LoadStationSettings(jig);
    jig.Run.identity = [this] { return StationRunIdentity(jig); };
    // Made before the changed callback below, which uses it.
    StatusReporter = new TStatusReporter(jig, this);
    // The single route by which a change of the run reaches the screen: the run panel, then the
    // counts and outlines on the panels, then the reporter.
    jig.Run.changed = [this] {
        RunPanel->Refresh();
        jig.PanelViewOfForms.KeyCoverageChanged();
        StatusReporter->Changed();
    };
    // Shown as a passing message, so the next hint under the mouse replaces it.
    jig.Run.notice = [this](const QString& text) { MF_StatusBar->showMessage(text); };
    jig.Run.unitChanged = [this] { ShowPanelsAsAtStart(jig); };
    RunPanel->save = [this] { SaveTestRecord1Click(); };
    RunPanel->nextUnit = [this](const QString& serial) { StartNextUnit(jig, this, serial); };
    RunPanel->savedLine = [this] { return SavedRunLine(jig); };
    // Drawn once here, after its callbacks are set, so the panel does not wait for the run's first
    // change.
    RunPanel->Refresh();
}

void TMF_Form_MainForm::NextUnit1Click() {
    StartNextUnit(jig, this);
}

void LoadStationSettings(TStationJig& jig) {
    // Another jig's port comes from the bench's jig file, never from the first jig's settings.
    if (jig.FirstJig) LoadSettings(jig.Dat);
    // The record holds an index and the port wants a number: index 1 opens as COM 2.
    if (jig.COM_LVL0_Serial) jig.COM_LVL0_Serial->ApdComPort1->SetComNumber(ComPortNumber(jig.Dat));
}

bool TMF_Form_MainForm::eventFilter(QObject* watched, QEvent* event) {
    // The application's hint follows the mouse from widget to widget anywhere in the station.
    // A widget's own status tips (sent as the mouse enters or leaves it) are replaced by this, as
    // on leaving a child with a hint they would empty the bar over a parent that has one; the
    // menus' tips for their items are shown as they come.
    switch (event->type()) {
    case QEvent::Enter:
        // Non-widgets, such as the window system's own window objects, also receive these events;
        // the cast passes them by.
        if (auto* widget = qobject_cast<QWidget*>(watched)) DisplayHint(HintAt(widget));
        break;
    case QEvent::Leave:
        // The mouse that leaves a child is usually over its parent, so the parent's hint comes
        // back. Leaving a whole window empties the bar.
        if (auto* widget = qobject_cast<QWidget*>(watched))
            DisplayHint(widget->isWindow() ? QString() : HintAt(widget->parentWidget()));
        break;
    case QEvent::StatusTip:
        if (qobject_cast<QMenu*>(watched) || qobject_cast<QMenuBar*>(watched))
            DisplayHint(static_cast<QStatusTipEvent*>(event)->tip());
        // Returning true ends the event here, so the main window's own handling of status tips
        // does not overwrite the hint.
        return true;
    default: break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMF_Form_MainForm::ShowLinkState(const QString& text) {
    // The same text again changes nothing and does not disturb the reporter.
    if (MF_Label_LinkState->text() == text) return;
    MF_Label_LinkState->setText(text);
    // The constructor shows the first link text before FormCreate has made the reporter, hence the
    // test.
    if (StatusReporter) StatusReporter->Changed();
    // Green stands only for the exact text of an established link; any other text, a closed port
    // included, is red.
    const bool established = text == QString::fromLatin1(LinkTextEstablished);
    QPalette colours = MF_Label_LinkState->palette();
    colours.setColor(QPalette::WindowText, established ? QColor(0, 128, 0) : QColor(192, 0, 0));
    MF_Label_LinkState->setPalette(colours);
}

void TMF_Form_MainForm::ShowLinkStateOfClosedPort() {
    // While the port is open the text is left alone, so this call cannot hide the state of a live
    // link.
    if (!SerialPortIsOpen(jig)) ShowLinkState(QString::fromLatin1(PortClosedLinkText));
}

void TMF_Form_MainForm::DisplayHint(const QString& hint) {
    if (MF_StatusBar->currentMessage() != hint) MF_StatusBar->showMessage(hint);
}

void TMF_Form_MainForm::MF_SpeedButton_StartClick() {
    // The port is read from the record at each click, so a change of port counts from the next
    // Start.
    StartLink(jig, ComPortNumber(jig.Dat));
}

void TMF_Form_MainForm::MF_SpeedButton_ClearClick() {
    MF_Label_Notice->clear();
    ResetKeyResults(jig);
    ClearLarchReadResult(jig);
}

void TMF_Form_MainForm::SelectModel(int model, QWidget* panel) {
    // Captures by value, because it may run from a later answer, when this function has long
    // returned.
    const auto select = [this, model, panel] {
        SetSelectedModel(jig, model);
        ShowMaximisedChild(panel);
        jig.Run.ModelChosen(model);
    };
    // Choosing the run's own model again keeps the run and needs no question; its panel is just
    // brought to the front.
    if (jig.Run.Model() == model) return select();
    // Another model is another unit: its run starts afresh, once the unsaved one is settled.
    SettleUnsavedRun(jig, this, [this, select](bool settled) {
        if (settled) return select();
        // The click has already pressed the new button, so a Cancel must undo it. With Birch
        // selected and Cedar clicked, Birch goes down again and Cedar comes up; with no model
        // selected yet, all are let up.
        if (jig.Dat.SelectedModel == ModelNone)
            for (QAction* action : MF_Group_Models->actions())
                action->setChecked(false);
        else
            SetModelButtonDown(jig.Dat.SelectedModel);
    });
}

void TMF_Form_MainForm::ModelButtonClick(int32_t model) {
    const TModelPanel* panel = ModelPanelOf(model);
    if (!panel) return;
    // A panel is made at the first click on its model and reused afterwards. The form is asked for
    // again below, since it did not exist before make.
    if (!panel->form(jig)) panel->make(jig);
    SelectModel(model, panel->form(jig));
}

void TMF_Form_MainForm::MF_SpeedBtn_AspenClick() {
    ModelButtonClick(ModelAspen);
}

void TMF_Form_MainForm::MF_SpeedBtn_BirchClick() {
    ModelButtonClick(ModelBirch);
}

void TMF_Form_MainForm::MF_SpeedBtn_CedarClick() {
    ModelButtonClick(ModelCedar);
}

void TMF_Form_MainForm::MF_SpeedBtn_LarchClick() {
    ModelButtonClick(ModelLarch);
}

void TMF_Form_MainForm::SaveTestRecord1Click() {
    SaveTestRecordInteractive(jig, this);
}

void TMF_Form_MainForm::Records1Click() {
    OpenDialog(new TRecordsDialog(this), {});
}

void TMF_Form_MainForm::Exit1Click() {
    // Nothing is saved and no window is marked until all runs are settled, so one Cancel leaves
    // the whole station as it was.
    if (TBench* bench = jig.Bench) {
        // From any jig's window: every jig's run is asked about, in its own window.
        bench->SettleEveryRun([bench](bool settled) {
            if (!settled) return;
            // Marks each window, so that a close event arriving while the program quits is
            // accepted without a second question.
            for (const auto& each : bench->Jigs())
                if (each->MF_Form_MainForm) each->MF_Form_MainForm->leaving = true;
            // The settings file takes the first jig's record, whichever window Exit was chosen in;
            // the other jigs' ports go to the jig file.
            SaveSettings(bench->First().Dat);
            bench->SaveJigs();
            QCoreApplication::quit();
        });
        return;
    }
    SettleUnsavedRun(jig, this, [this](bool settled) {
        if (!settled) return;
        leaving = true;
        SaveSettings(jig.Dat);
        QCoreApplication::quit();
    });
}

void TMF_Form_MainForm::OpenJig1Click() {
    if (jig.Bench) jig.Bench->OpenAnotherJig(this);
}

void TMF_Form_MainForm::CloseJig1Click() {
    // Goes through closeEvent, so the unsaved run is asked about before Closed hands the jig to
    // the bench.
    close();
}

void TMF_Form_MainForm::ShowCaption() {
    setWindowTitle(JigCaption(jig));
    // A later jig's monitor also names its port, so that several open monitors can be told apart;
    // the first jig's keeps its caption.
    if (!jig.FirstJig && jig.MON_Form_Monitor)
        jig.MON_Form_Monitor->setWindowTitle(
            QStringLiteral("MAP27 Serial Monitor - COM%1").arg(ComPortNumber(jig.Dat)));
}

void TMF_Form_MainForm::Settle(std::function<void(bool)> done) {
    // The first jig's window closes the station: every jig's run is asked about first.
    if (jig.Bench && jig.FirstJig) return jig.Bench->SettleEveryRun(std::move(done));
    SettleUnsavedRun(jig, this, std::move(done));
}

// Runs once the window has accepted its close. A later jig is handed to the bench for removal,
// while the first jig takes the station down with it. Without a bench there is nothing more to do
// here.
void TMF_Form_MainForm::Closed() {
    if (!jig.Bench) return;
    if (!jig.FirstJig) return jig.Bench->CloseJig(jig);
    // The other jigs' windows would keep the station open.
    for (const auto& each : jig.Bench->Jigs())
        if (each->MF_Form_MainForm) each->MF_Form_MainForm->leaving = true;
    QCoreApplication::quit();
}

void TMF_Form_MainForm::closeEvent(QCloseEvent* event) {
    if (leaving) return QMainWindow::closeEvent(event);
    // Answered at once (nothing to ask, or a test's answer), the window closes now; answered
    // later, it closes again once the run is settled.
    struct Answer {
        bool later = false;
        std::optional<bool> now;
    };
    // Shared between this function and the callback, because the callback may run after the
    // function has returned.
    auto answer = std::make_shared<Answer>();
    // If an exception escapes the question, no answer is stored and the close is refused, so the
    // window stays.
    RunReportingExceptions([&] {
        Settle([this, answer](bool settled) {
            // Still inside closeEvent: the answer is only noted, and the code below acts on it.
            // Calling close() here would start a second close within the first.
            if (!answer->later) {
                answer->now = settled;
                return;
            }
            if (!settled) return;
            leaving = true;
            // With leaving set, the new close event returns at the top of closeEvent without
            // reaching Closed, so Closed is called here.
            if (close()) Closed();
        });
    });
    // From here on the callback closes the window itself.
    answer->later = true;
    // No answer yet and a Cancel are treated alike: this close event is refused. If the answer
    // comes later and is yes, the callback closes again.
    if (!answer->now || !*answer->now) {
        event->ignore();
        return;
    }
    leaving = true;
    QMainWindow::closeEvent(event);
    Closed();
}

void TMF_Form_MainForm::Setup1Click() {
    // One setup dialog per jig: a second request brings the open one to the front.
    if (jig.SET_Form_Setup) return jig.SET_Form_Setup->raise();
    jig.SET_Form_Setup = new TSET_Form_Setup(jig, this);
    // The dialog may go with this window, while the window is being destroyed: the jig, which
    // outlives its windows, is told, not the window.
    TStationJig* owner = &jig;
    QObject::connect(jig.SET_Form_Setup, &QObject::destroyed, owner->SET_Form_Setup,
                     [owner] { owner->SET_Form_Setup = nullptr; });
    // The pointer is cleared when the dialog finishes as well as when it is destroyed, so Setup
    // can be opened afresh in either case.
    OpenDialog(jig.SET_Form_Setup, [owner](int) { owner->SET_Form_Setup = nullptr; });
}

void TMF_Form_MainForm::SerialMonitor1Click() {
    // Modal over this jig's window alone; closing it only hides it.
    if (jig.MON_Form_Monitor) jig.MON_Form_Monitor->open();
}

void TMF_Form_MainForm::Contents1Click() {
    // Made at the first use and then kept: closing the guide hides it, and the next call shows the
    // same window again.
    if (!helpWindow) {
        helpWindow = new THelpWindow();
        // Closing the main window still ends the program while the guide is open.
        helpWindow->setAttribute(Qt::WA_QuitOnClose, false);
    }
    helpWindow->show();
    helpWindow->raise();
    helpWindow->activateWindow();
}

void TMF_Form_MainForm::About1Click() {
    // One about box for the station, over the window that asked for it.
    if (ABO_Form_About) return ABO_Form_About->raise();
    ABO_Form_About = new TABO_Form_About(this);
    // The box belongs to the window that asked for it and may go with it. Clearing the shared
    // pointer here lets another jig's window open a new one.
    QObject::connect(ABO_Form_About, &QObject::destroyed, [] { ABO_Form_About = nullptr; });
    OpenDialog(ABO_Form_About, [](int) { ABO_Form_About = nullptr; });
}
