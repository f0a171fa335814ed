// Which panel is in front while the operator works the station, on a real X server with every
// key and click going through it (xdotool): the chosen model's panel stays in front whatever
// takes the focus (Tab and Shift+Tab through every control, Start, a dialog closing, a save), and
// no control of a panel behind it takes the focus.
#include "StationFixture.h"
#include "UnitSimProcess.h"
#include "app/MainForm.h"
#include "app/RecordFolder.h"
#include "app/RunPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <set>
#include <sstream>

namespace {
constexpr int PatienceMs = 15000; // generous: the machine may be loaded; no timing is judged

bool Xdotool(const QStringList& args) {
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// The X server sends every key and mouse event to one of the station's windows first: counting
// the key and button releases that reach them tells when everything typed or clicked so far has
// been handled.
class KeyLedger : public QObject {
  public:
    KeyLedger() { qApp->installEventFilter(this); }
    ~KeyLedger() override { qApp->removeEventFilter(this); }
    int typed = 0;
    int handled = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWindowType()) return false;
        if (event->type() == QEvent::MouseButtonRelease) ++handled;
        if (event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool modifier = key->key() == Qt::Key_Shift || key->key() == Qt::Key_Control ||
                                  key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta;
            if (!modifier && !key->isAutoRepeat()) ++handled;
        }
        return false;
    }
};

// Gives the window the keyboard, as the window manager does when it is clicked or a dialog over
// it closes (the test's server runs none).
bool FocusWindow(QWidget* window) {
    return Xdotool(
        {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window->winId())});
}

// Types keys (xdotool's names, one key with its modifiers each) into the window with the keyboard.
void TypeKeys(KeyLedger& ledger, const QStringList& keys) {
    for (const QString& key : keys) {
        ASSERT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key}));
        ++ledger.typed;
    }
}

// Answers the modal dialogs that a command opens, in order, each as it shows: from inside the
// dialog's own event loop, where the test's code does not run until the command is over.
class DialogAnswers : public QObject {
  public:
    struct Answer {
        QString title;
        QStringList keys;
    };
    DialogAnswers(KeyLedger& ledger, std::vector<Answer> answers)
        : ledger(ledger), answers(std::move(answers)) {
        connect(&poll, &QTimer::timeout, this, [this] { Poll(); });
        poll.start(10);
    }
    bool Done() const { return next == answers.size(); }

  private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (Done() || !modal || modal == answered || !modal->isVisible() ||
            modal->windowTitle() != answers[next].title)
            return;
        answered = modal;
        if (FocusWindow(modal)) TypeKeys(ledger, answers[next].keys);
        ++next;
    }
    KeyLedger& ledger;
    std::vector<Answer> answers;
    size_t next = 0;
    QPointer<QWidget> answered;
    QTimer poll;
};

class PanelInFrontTest : public StationTest {
  protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (run under tools/with-xvfb.sh)";
        StationTest::SetUp();
        main = jig.MF_Form_MainForm;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        ASSERT_TRUE(FocusWindow(main));
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    }

    // Sends input (keys typed, a click), answers the dialogs it opens, in order, and waits until
    // the station has handled it all.
    void Send(const std::function<void()>& input, std::vector<DialogAnswers::Answer> answers = {}) {
        DialogAnswers answering(ledger, std::move(answers));
        const bool dialogs = !answering.Done();
        ASSERT_NO_FATAL_FAILURE(input());
        ASSERT_TRUE(WaitFor(
            [&] {
                return answering.Done() && !QApplication::activeModalWidget() &&
                       (dialogs || ledger.handled >= ledger.typed);
            },
            PatienceMs))
            << "typed " << ledger.typed << ", handled " << ledger.handled;
        // A release while a dialog held the station never reached the window behind it; the
        // dialog went at its last answer, after everything sent before.
        ledger.handled = ledger.typed;
        // Back to the main window once its dialogs are gone, as the window manager does.
        if (!main->isActiveWindow()) {
            ASSERT_TRUE(FocusWindow(main));
            ASSERT_TRUE(QTest::qWaitForWindowActive(main));
        }
        QApplication::processEvents();
    }
    void Keys(const QStringList& keys, std::vector<DialogAnswers::Answer> answers = {}) {
        Send([&] { TypeKeys(ledger, keys); }, std::move(answers));
    }
    void Type(const QString& text) {
        QStringList keys;
        for (QChar c : text)
            keys << QString(c);
        Keys(keys);
    }
    // A click with the mouse in the middle of the widget.
    void Click(QWidget* widget, std::vector<DialogAnswers::Answer> answers = {}) {
        const QPoint centre = widget->mapToGlobal(widget->rect().center()) * widget->devicePixelRatio();
        Send(
            [&] {
                ASSERT_TRUE(
                    Xdotool({QStringLiteral("mousemove"), QString::number(centre.x()),
                             QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1")}));
                ++ledger.typed;
            },
            std::move(answers));
    }

    QMdiArea* Area() const { return main->MdiArea(); }
    // The panel the operator sees: the topmost child window shown in the workspace.
    QWidget* Front() const {
        const QList<QMdiSubWindow*> subs = Area()->subWindowList(QMdiArea::StackingOrder);
        for (auto sub = subs.rbegin(); sub != subs.rend(); ++sub)
            if ((*sub)->isVisible()) return (*sub)->widget();
        return nullptr;
    }
    // The chosen model's panel; the Larch's, in front since start-up, while none is chosen.
    QWidget* Chosen() const {
        return jig.PanelOf(jig.Dat.SelectedModel == ModelNone ? ModelLarch : jig.Dat.SelectedModel);
    }
    static std::string Name(const QWidget* w) {
        if (!w) return "nothing";
        QString name =
            w->isWindow() || qobject_cast<const QMdiSubWindow*>(w) ? w->windowTitle() : w->objectName();
        if (const auto* button = qobject_cast<const QAbstractButton*>(w); button && name.isEmpty())
            name = button->text();
        if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
        return name.trimmed().toStdString();
    }
    // What is wrong with what the operator sees after a step; empty when the chosen model's
    // panel is in front and active and the focus is in no other panel.
    std::string Wrong(const std::string& after) const {
        std::ostringstream out;
        QWidget* chosen = Chosen();
        if (Front() != chosen) out << Name(Front()) << " in front; ";
        const QMdiSubWindow* active = Area()->activeSubWindow();
        if (!active || active->widget() != chosen)
            out << (active ? Name(active->widget()) : "no panel") << " active; ";
        const QWidget* focus = QApplication::focusWidget();
        for (const QMdiSubWindow* sub : Area()->subWindowList())
            if (sub->widget() != chosen && focus && (sub == focus || sub->isAncestorOf(focus)))
                out << "the focus on " << Name(focus) << " in " << Name(sub->widget()) << "; ";
        const std::string wrong = out.str();
        return wrong.empty() ? wrong : "after " + after + ", " + Name(chosen) + " chosen: " + wrong;
    }
    // The controls in the window that Tab can reach now.
    std::vector<QWidget*> TabChain() const {
        std::vector<QWidget*> chain;
        for (QWidget* w = main->nextInFocusChain(); w != main; w = w->nextInFocusChain())
            if (w->window() == main && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                chain.push_back(w);
        return chain;
    }

    TMF_Form_MainForm* main = nullptr;
    KeyLedger ledger;
};
} // namespace

// Tab and Shift+Tab once round every control of the window with each model chosen (and with
// none, as after start-up), and Ctrl+Tab, the workspace's own key for its next child, at every
// control on the way.
TEST_F(PanelInFrontTest, TabThroughEveryControlKeepsTheChosenPanelInFront) {
    for (int32_t model : {ModelNone, ModelAspen, ModelBirch, ModelCedar, ModelLarch}) {
        if (model != ModelNone) {
            ASSERT_NO_FATAL_FAILURE(Click(main->ModelButtons.at(model)));
        }
        ASSERT_EQ(jig.Dat.SelectedModel, model);
        const std::vector<QWidget*> chain = TabChain();
        std::set<QWidget*> reached;
        for (const char* key : {"Tab", "shift+Tab"})
            for (size_t step = 1; step <= chain.size() + 1; ++step) {
                ASSERT_NO_FATAL_FAILURE(Keys({QString::fromLatin1(key)}));
                reached.insert(QApplication::focusWidget());
                std::string wrong = Wrong(std::to_string(step) + " x " + key);
                if (wrong.empty()) {
                    ASSERT_NO_FATAL_FAILURE(Keys({QStringLiteral("ctrl+Tab")}));
                    wrong = Wrong(std::to_string(step) + " x " + key + " and Ctrl+Tab");
                }
                EXPECT_EQ(wrong, "");
                if (!wrong.empty()) break;
            }
        for (QWidget* control : TabChain())
            if (Chosen()->isAncestorOf(control)) {
                EXPECT_TRUE(reached.count(control))
                    << Name(Chosen()) << ": " << Name(control) << " never reached";
            }
    }
}

// A save disables the serial number and Fail a Step: the focus, which was on one of them, moves on.
TEST_F(PanelInFrontTest, DialogsClosingAndSavesLeaveTheChosenPanelInFront) {
    QDir().mkpath(dir.Path(QStringLiteral("records")));
    RememberRecordFolder(dir.Path(QStringLiteral("records")));
    TRunPanel* run = main->RunPanel;

    ASSERT_NO_FATAL_FAILURE(Click(main->MF_SpeedBtn_Larch));
    ASSERT_EQ(QApplication::focusWidget(), run->SerialNumber);
    ASSERT_NO_FATAL_FAILURE(Type(QStringLiteral("LR260042")));
    EXPECT_EQ(Wrong("the serial number typed"), "");
    ASSERT_NO_FATAL_FAILURE(Click(
        run->FailStep, {{QStringLiteral("Fail a Step"), {QStringLiteral("Return")}},
                        {QStringLiteral("Fail a Step"), {QStringLiteral("x"), QStringLiteral("Return")}}}));
    EXPECT_EQ(Wrong("Fail a Step..."), "");
    ASSERT_NO_FATAL_FAILURE(Keys({QStringLiteral("Tab")}));
    EXPECT_EQ(Wrong("Fail a Step... and Tab"), "");
    ASSERT_NO_FATAL_FAILURE(Keys({QStringLiteral("alt+f"), QStringLiteral("t")}, {}));
    ASSERT_TRUE(jig.Run.IsSaved());
    EXPECT_EQ(Wrong("File, Save Test Record"), "");
    ASSERT_NO_FATAL_FAILURE(Keys({QStringLiteral("Tab")}));
    EXPECT_EQ(Wrong("File, Save Test Record and Tab"), "");

    // The Aspen's run, incomplete, saved once confirmed; then Start from its Alt key.
    ASSERT_NO_FATAL_FAILURE(Click(main->MF_SpeedBtn_Aspen));
    ASSERT_EQ(jig.Dat.SelectedModel, ModelAspen);
    ASSERT_NO_FATAL_FAILURE(Type(QStringLiteral("AS260007")));
    ASSERT_NO_FATAL_FAILURE(Keys({QStringLiteral("alt+f"), QStringLiteral("t")},
                                 {{QStringLiteral("Save Test Record"), {QStringLiteral("alt+y")}}}));
    ASSERT_TRUE(jig.Run.IsSaved());
    EXPECT_EQ(Wrong("the Aspen's save"), "");
    ASSERT_NO_FATAL_FAILURE(Keys({QStringLiteral("alt+s")}));
    ASSERT_TRUE(WaitFor([&] { return SerialPortIsOpen(jig); }));
    EXPECT_EQ(Wrong("Alt+S"), "");
    ASSERT_NO_FATAL_FAILURE(Keys({QStringLiteral("Tab")}));
    EXPECT_EQ(Wrong("Alt+S and Tab"), "");
}

// The unit's identity chooses the Larch; the link's events and the operator's keys move nothing.
TEST_F(PanelInFrontTest, StartAndTabOnALinkedLarchKeepItInFront) {
    QFile::remove(dir.Path(QStringLiteral("COM1"))); // the simulator makes it
    UnitSimProcess sim(dir.Path(QStringLiteral(".")).toStdString(), {"--model", "larch", "--link", "COM1"});
    ASSERT_TRUE(sim.Start(UnitSimProcess::Ms(PatienceMs))) << sim.Error();
    ASSERT_NO_FATAL_FAILURE(Keys({QStringLiteral("alt+s")}));
    ASSERT_TRUE(WaitFor([&] { return jig.Dat.SelectedModel == ModelLarch; }, PatienceMs));
    EXPECT_EQ(Wrong("Start"), "");
    for (int tab = 1; tab <= 3; ++tab) {
        ASSERT_NO_FATAL_FAILURE(Keys({QStringLiteral("Tab")}));
        EXPECT_EQ(Wrong(std::to_string(tab) + " x Tab"), "");
    }
    ASSERT_TRUE(sim.Send("press 5"));
    ASSERT_TRUE(WaitFor([&] { return jig.Dat.KeyResults[5] == 1; }, PatienceMs));
    EXPECT_EQ(Wrong("a key pressed on the unit"), "");
}
