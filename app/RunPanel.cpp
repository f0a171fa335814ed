/*
 * Shows the state of a jig's current run and turns the operator's input into calls on jig.Run.
 * Refresh() is the main path: it reads the run's tracker and sets the verdict, step lists, serial
 * number, unit history and question rows from it. The panel itself remembers which run, saved
 * state and questions it showed last, so that it acts on changes alone. Lookups of the unit go
 * through Check, whose changed callback leads to ShowUnitHistory(). Saving, the saved line and the
 * next unit are callbacks (save, savedLine, nextUnit), each tested before it is called.
 */
#include "app/RunPanel.h"
#include "app/OverrideDialog.h"
#include "app/UnitCheck.h"
#include "outcome/Jig.h"
#include "platform/MessageBoxes.h"

#include "outcome/RunSession.h"
#include "platform/VelmarApplication.h"
#include "records/RecordsSettings.h"
#include "records/StationRecords.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Twice the height the verdict had in the first layout (26 px letters), and a box to match.
constexpr int VerdictPixels = 56;
constexpr int VerdictBoxHeight = 70;
// Names listed under the verdict before "and N more".
constexpr int NamesUnderVerdict = 5;
// How often the saved line is read again while it says that something is waiting.
constexpr int SavedLineRefreshMs = 2000;
// Also sets the least height of the question list, 20 + 8 = 28 pixels, so that a row's buttons fit
// into it.
constexpr int QuestionButtonHeight = 20;
// Runs and repairs of the unit listed under its status.
constexpr int HistoryEventsShown = 4;
constexpr int HistoryMinimumHeight = 48;
constexpr int HistoryMostHeight = 84;
const QKeySequence AnswerYesKey(Qt::Key_F7);
const QKeySequence AnswerNoKey(Qt::Key_F8);

// Plain text, because these labels show names, details and serial numbers from outside: a "<" in
// one of them must not be read as markup.
QLabel* WrappedLabel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// "Red LED (operator answered no), Key F3 and 2 more".
QString NamesOf(const std::vector<const TRunStep*>& steps, bool withDetail) {
    // With seven steps the first five are named and " and 2 more" follows; with exactly five
    // nothing is added. A step without a detail gets no brackets even when details are wanted.
    QStringList names;
    for (size_t i = 0; i < steps.size() && i < NamesUnderVerdict; ++i) {
        const TRunStep& step = *steps[i];
        names << (withDetail && !step.detail.isEmpty() ? step.name + QStringLiteral(" (") + step.detail + ')'
                                                       : step.name);
    }
    QString text = names.join(QStringLiteral(", "));
    if (steps.size() > NamesUnderVerdict)
        text += QStringLiteral(" and %1 more").arg(steps.size() - NamesUnderVerdict);
    return text;
}
} // namespace

// Chosen by the displayed word, so the two words here must match what VerdictName gives. All other
// words, "NO RUN" among them, get the grey background.
QString VerdictStyle(const QString& verdict) {
    const char* background = verdict == QLatin1String("PASS")   ? "#1e8c2e"
                             : verdict == QLatin1String("FAIL") ? "#c81e1e"
                                                                : "#8c8c8c";
    return QStringLiteral("QLabel { color: white; background: %1; font-weight: bold; }")
        .arg(QString::fromLatin1(background));
}

// Builds the column from top to bottom, connects it, and ends with Refresh(), so that the panel
// shows the right state before the first report from the jig.
TRunPanel::TRunPanel(TJig& owner, QWidget* parent) : QFrame(parent), jig(owner) {
    setObjectName(QStringLiteral("RunPanel"));
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(3);

    Verdict = new QLabel(this);
    Verdict->setObjectName(QStringLiteral("RunVerdict"));
    Verdict->setAlignment(Qt::AlignCenter);
    // A fixed height keeps everything below in place when the verdict changes.
    Verdict->setFixedHeight(VerdictBoxHeight);
    layout->addWidget(Verdict);
    StepsToSee = WrappedLabel(this, QString());
    StepsToSee->setObjectName(QStringLiteral("RunStepsToSee"));
    layout->addWidget(StepsToSee);

    auto* commands = new QHBoxLayout();
    Save = new QPushButton(QStringLiteral("Save (Ctrl+S)"), this);
    Save->setObjectName(QStringLiteral("RunSave"));
    Save->setStatusTip(QStringLiteral("Save the record of this unit's test."));
    // Without focus of its own, a click on the button leaves the focus in the serial number field,
    // where a scanner types.
    Save->setFocusPolicy(Qt::NoFocus);
    NextUnit = new QPushButton(QStringLiteral("Next Unit"), this);
    NextUnit->setObjectName(QStringLiteral("RunNextUnit"));
    NextUnit->setStatusTip(QStringLiteral("Begin the run of the next unit of this model."));
    NextUnit->setFocusPolicy(Qt::NoFocus);
    commands->addWidget(Save);
    commands->addWidget(NextUnit);
    layout->addLayout(commands);
    SavedLine = WrappedLabel(this, QString());
    SavedLine->setObjectName(QStringLiteral("RunSavedLine"));
    layout->addWidget(SavedLine);
    Progress = WrappedLabel(this, QString());
    Progress->setObjectName(QStringLiteral("RunProgress"));
    layout->addWidget(Progress);

    auto* serialLabel = new QLabel(QStringLiteral("Serial &number:"), this);
    layout->addWidget(serialLabel);
    SerialNumber = new QLineEdit(this);
    // Alt+N brings the focus back for the scanner after a click on the panel.
    serialLabel->setBuddy(SerialNumber);
    SerialNumber->setObjectName(QStringLiteral("RunSerialNumber"));
    SerialNumber->setStatusTip(QStringLiteral("Scan or type the unit's serial number, then Enter."));
    layout->addWidget(SerialNumber);
    Unit = WrappedLabel(this, QString());
    Unit->setObjectName(QStringLiteral("RunUnit"));
    layout->addWidget(Unit);
    // The history shares the room the questions leave, and scrolls when it needs more.
    historyScroll = new QScrollArea(this);
    historyScroll->setWidgetResizable(true);
    historyScroll->setFrameShape(QFrame::NoFrame);
    historyScroll->setFocusPolicy(Qt::NoFocus);
    historyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    historyScroll->setMinimumHeight(HistoryMinimumHeight);
    auto* historyBox = new QWidget(historyScroll);
    auto* historyLayout = new QVBoxLayout(historyBox);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    historyLayout->setSpacing(1);
    UnitHistory = WrappedLabel(historyBox, QString());
    UnitHistory->setObjectName(QStringLiteral("RunUnitHistory"));
    UnitHistory->setMargin(2);
    historyLayout->addWidget(UnitHistory);
    UnitEvents = new QLabel(historyBox);
    UnitEvents->setObjectName(QStringLiteral("RunUnitEvents"));
    UnitEvents->setTextFormat(Qt::PlainText);
    historyLayout->addWidget(UnitEvents);
    historyLayout->addStretch(1);
    historyScroll->setWidget(historyBox);
    historyScroll->hide();
    // Of the height left over, the history takes three parts to the question list's one. While the
    // history is hidden it takes none.
    layout->addWidget(historyScroll, 3);
    Override = new QPushButton(QStringLiteral("Override..."), this);
    Override->setObjectName(QStringLiteral("RunOverride"));
    Override->setStatusTip(QStringLiteral(
        "A supervisor lets this refused unit be tested, with a name and a reason kept with the run."));
    Override->setFocusPolicy(Qt::NoFocus);
    Override->hide();
    layout->addWidget(Override);
    Check = new TUnitCheck(this);
    // The callback carries no data: ShowUnitHistory() reads the whole state from Check again,
    // whichever part of it changed.
    Check->changed = [this] { ShowUnitHistory(); };

    Questions = new QLabel(QStringLiteral("Questions:"), this);
    Questions->setWordWrap(true);
    layout->addWidget(Questions);
    scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Answering a question leaves the focus where it was, on the serial number for the scanner.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Its room goes to the unit's history while no question is open.
    scroll->setMinimumHeight(QuestionButtonHeight + 8);
    questionBox = new QWidget(scroll);
    questionLayout = new QVBoxLayout(questionBox);
    questionLayout->setContentsMargins(0, 0, 0, 0);
    questionLayout->setSpacing(2);
    // This stretch stays the last item of the layout and keeps the rows packed at the top.
    // RebuildQuestions() relies on it when it inserts rows at count() - 1.
    questionLayout->addStretch(1);
    scroll->setWidget(questionBox);
    layout->addWidget(scroll, 1);

    FailStep = new QPushButton(QStringLiteral("Fail a Step..."), this);
    FailStep->setObjectName(QStringLiteral("RunFailStep"));
    FailStep->setStatusTip(QStringLiteral("Mark a step of this run failed, with the reason."));
    layout->addWidget(FailStep);

    // Started again at every answer, so rows answered in quick succession go together,
    // AnsweredRowMs after the last of them.
    answeredTimer = new QTimer(this);
    answeredTimer->setSingleShot(true);
    answeredTimer->setInterval(AnsweredRowMs);
    connect(answeredTimer, &QTimer::timeout, this, [this] {
        justAnswered.clear();
        RebuildQuestions();
    });
    // Repeats until stopped; ShowSavedLine() both starts and stops it.
    savedLineTimer = new QTimer(this);
    savedLineTimer->setInterval(SavedLineRefreshMs);
    connect(savedLineTimer, &QTimer::timeout, this, [this] { ShowSavedLine(); });

    // The window context lets the keys answer wherever in the window the focus is, so the operator
    // need not leave the serial number field.
    auto* yesKey = new QShortcut(AnswerYesKey, this);
    yesKey->setContext(Qt::WindowShortcut);
    connect(yesKey, &QShortcut::activated, this,
            [this] { RunReportingExceptions([&] { AnswerFirst(true); }); });
    auto* noKey = new QShortcut(AnswerNoKey, this);
    noKey->setContext(Qt::WindowShortcut);
    connect(noKey, &QShortcut::activated, this,
            [this] { RunReportingExceptions([&] { AnswerFirst(false); }); });

    // textEdited comes from the user's edits alone. With textChanged, the setText in Refresh()
    // would come back here as if typed, and on a saved run it would ask for the next unit.
    connect(SerialNumber, &QLineEdit::textEdited, this, [this] { SerialNumberEdited(); });
    // Enter passes the number on again even when it is unchanged, and tells Check so with true
    // where typing passes false. The text is then selected, so the next scan replaces it instead
    // of being appended. On a saved run Enter does no more than select.
    connect(SerialNumber, &QLineEdit::returnPressed, this, [this] {
        RunReportingExceptions([&] {
            if (!jig.Run.IsSaved()) jig.Run.SetSerialNumber(SerialNumber->text());
            if (const TRunTracker* run = jig.Run.Current(); run && !jig.Run.IsSaved())
                Check->SerialChanged(SerialNumber->text(), run->Run().station, true);
            SerialNumber->selectAll();
        });
    });
    connect(Override, &QPushButton::clicked, this,
            [this] { RunReportingExceptions([&] { OverrideClick(); }); });
    connect(FailStep, &QPushButton::clicked, this,
            [this] { RunReportingExceptions([&] { FailStepClick(); }); });
    connect(Save, &QPushButton::clicked, this, [this] {
        RunReportingExceptions([&] {
            if (save) save();
        });
    });
    connect(NextUnit, &QPushButton::clicked, this, [this] {
        RunReportingExceptions([&] {
            // The button begins the next unit without a serial number; a number scanned into a
            // saved run is passed along by SerialNumberEdited().
            if (nextUnit) nextUnit(QString());
        });
    });
    Refresh();
}

// The settings are read at each call, so a changed rule for serial numbers holds from the next
// refresh on.
bool TRunPanel::SerialNumberValid() const {
    return SerialNumberMatches(StationRecords().Settings(), SerialNumber->text());
}

void TRunPanel::SerialNumberEdited() {
    // A serial number scanned after the run was saved is the next unit's.
    if (jig.Run.IsSaved()) {
        const QString serial = SerialNumber->text();
        // This comes at the first changed character. Refresh() has selected the old number by
        // then, so what is typed replaces it and the callback gets only new text.
        if (nextUnit) nextUnit(serial);
        return;
    }
    jig.Run.SetSerialNumber(SerialNumber->text());
    if (const TRunTracker* run = jig.Run.Current())
        Check->SerialChanged(SerialNumber->text(), run->Run().station, false);
}

// A lookup under way comes before an answer already held, so an earlier unit's history is not
// shown as this one's. With neither, the text stays empty and the whole area is hidden.
void TRunPanel::ShowUnitHistory() {
    const TUnitLookup* found = Check->Answer();
    QString text;
    QString style;
    bool refused = false;
    if (Check->Asking()) {
        text = QStringLiteral("Looking up unit %1...").arg(Check->Serial());
    } else if (found) {
        text = UnitHistoryText(*found);
        // The decision counts only when the lookup was answered; without an answer the unit is
        // shown as neither refused nor warned.
        refused = found->answered && found->decision.kind == TScanDecision::Refused;
        const bool warned = found->answered && found->decision.kind == TScanDecision::Warned;
        // An overridden refusal takes the colour of a warning and names who lifted it and why. The
        // refusal itself stays in the text above.
        if (refused && !Check->OverrideBy().isEmpty()) {
            text +=
                QStringLiteral("\nOverridden by %1: %2").arg(Check->OverrideBy(), Check->OverrideReason());
            style = QStringLiteral("QLabel { background: #ffe8b0; }");
        } else if (refused) {
            style = QStringLiteral("QLabel { background: #ffd0d0; color: #600000; }");
        } else if (warned) {
            style = QStringLiteral("QLabel { background: #ffe8b0; }");
        }
    }
    // The latest events, each cut to the column's width: the history is velmar-records'.
    QStringList events =
        found && !Check->Asking() ? UnitHistoryEvents(*found, HistoryEventsShown) : QStringList();
    // The events label does not wrap, and the area has no horizontal scroll bar, so a longer line
    // would run out of sight without a sign. In a panel 224 pixels wide each line is cut to 200
    // and ends in an ellipsis.
    const QFontMetrics metrics(UnitEvents->font());
    for (QString& line : events)
        line = metrics.elidedText(line, Qt::ElideRight, width() - 24);
    const QString eventText = events.join(QLatin1Char('\n'));
    if (UnitEvents->text() != eventText) UnitEvents->setText(eventText);
    UnitEvents->setVisible(!eventText.isEmpty());
    historyScroll->setVisible(!text.isEmpty());
    // As high as the history needs, up to the most the column can give it without squeezing
    // the questions below; beyond that it scrolls.
    const int room = width() - 12;
    const int needed =
        UnitHistory->heightForWidth(room) + (eventText.isEmpty() ? 0 : UnitEvents->sizeHint().height() + 1);
    historyScroll->setMinimumHeight(std::clamp(needed, HistoryMinimumHeight, HistoryMostHeight));
    if (UnitHistory->text() != text) UnitHistory->setText(text);
    if (UnitHistory->styleSheet() != style) UnitHistory->setStyleSheet(style);
    // Offered only while it can still matter: the unit is refused, nobody has overridden it, and
    // the run is not saved yet.
    Override->setVisible(refused && Check->OverrideBy().isEmpty() && !jig.Run.IsSaved());
}

void TRunPanel::OverrideClick() {
    const TUnitLookup* found = Check->Answer();
    // Asked again at the click, since the answer can have changed or gone since the button was
    // shown.
    if (!found || found->decision.kind != TScanDecision::Refused) return;
    // When askOverride is set it takes the dialog's place and answers at once. Otherwise
    // AskOverride hands its answer to the callback. Either way no value means that the refusal
    // stands.
    if (askOverride) {
        if (const std::optional<TOverride> given = askOverride(found->decision.words))
            Check->Override(given->by, given->reason);
        return;
    }
    AskOverride(this, found->decision.words, [this](const std::optional<TOverride>& given) {
        if (given) Check->Override(given->by, given->reason);
    });
}

void TRunPanel::ShowVerdict(const QString& verdict) {
    // Style sheets are set only when they change: setting one polishes the widget again, and
    // this runs at every key report.
    if (Verdict->text() == verdict) return;
    Verdict->setText(verdict);
    Verdict->setStyleSheet(VerdictStyle(verdict));
    // As high as the box allows; a word too wide for the column is drawn narrower, not smaller.
    QFont font = Verdict->font();
    font.setBold(true);
    font.setPixelSize(VerdictPixels);
    // The label's font may still be narrowed for the last word. Unless the stretch is reset before
    // measuring, the new word would be measured too narrow.
    font.setStretch(QFont::Unstretched);
    const int room = Verdict->width() > 0 ? Verdict->width() - 8 : 200;
    const int wide = QFontMetrics(font).horizontalAdvance(verdict);
    // For a room of 192 pixels and a word 256 wide, the stretch is 192 * 100 / 256 = 75 percent.
    // It stops at 50, so a word more than twice as wide as the room still does not fit.
    if (wide > room) font.setStretch(std::max(50, room * 100 / wide));
    Verdict->setFont(font);
}

void TRunPanel::ShowSaved() {
    ShowSavedLine();
}

// Empty, and so hidden, unless the run is saved and the callback is set.
void TRunPanel::ShowSavedLine() {
    const QString text = jig.Run.IsSaved() && savedLine ? savedLine() : QString();
    if (SavedLine->text() != text) SavedLine->setText(text);
    SavedLine->setVisible(!text.isEmpty());
    // The word itself steers the timer: if the text from savedLine() no longer says "waiting", the
    // line is not read again until the next refresh.
    const bool waiting = text.contains(QStringLiteral("waiting"));
    // Started only when idle. Starting it at every refresh would put the tick off each time, and
    // refreshes less than two seconds apart would keep it from ever coming.
    if (waiting && !savedLineTimer->isActive()) savedLineTimer->start();
    if (!waiting) savedLineTimer->stop();
}

// Sets the whole panel from the run, and may be called at any rate: texts and style sheets that
// are costly or disturbing to set are compared first. Without a run it empties the panel and
// returns early, so everything after that can count on a run.
void TRunPanel::Refresh() {
    const TRunTracker* run = jig.Run.Current();
    const QString verdict =
        run ? QString::fromLatin1(VerdictName(run->CurrentVerdict())) : QStringLiteral("NO RUN");
    ShowVerdict(verdict);
    // A saved run takes no more failed steps, but Save and Next Unit stay enabled for as long as
    // there is a run.
    const bool open = run && !jig.Run.IsSaved();
    SerialNumber->setEnabled(run != nullptr);
    FailStep->setEnabled(open);
    Save->setEnabled(run != nullptr);
    NextUnit->setEnabled(run != nullptr);
    if (!run) {
        StepsToSee->clear();
        StepsToSee->hide();
        SavedLine->clear();
        SavedLine->hide();
        Progress->setText(QStringLiteral("Connect a unit, or choose its model."));
        Unit->clear();
        if (!SerialNumber->text().isEmpty()) SerialNumber->clear();
        Check->SerialChanged(QString(), QString(), false);
        RebuildQuestions();
        return;
    }
    const TRun& r = run->Run();
    int passed = 0;
    // The pointers lead into the run's own steps and hold only while those are unchanged, so they
    // are used within this call and not kept.
    std::vector<const TRunStep*> failed, untested;
    for (const TRunStep& step : r.steps) {
        passed += step.result == StepResult::Passed;
        if (step.result == StepResult::Failed) failed.push_back(&step);
        if (step.result == StepResult::Untested) untested.push_back(&step);
    }
    QString toSee;
    // Failed steps come first. Untested ones are named only when none failed and the verdict is
    // incomplete, so a failed run does not list what is still to do.
    if (!failed.empty())
        toSee = QStringLiteral("Failed: ") + NamesOf(failed, true);
    else if (run->CurrentVerdict() == Verdict::Incomplete)
        toSee = QStringLiteral("Untested: ") + NamesOf(untested, false);
    if (StepsToSee->text() != toSee) StepsToSee->setText(toSee);
    StepsToSee->setVisible(!toSee.isEmpty());
    QString progress = QStringLiteral("Steps passed %1 of %2").arg(passed).arg(r.steps.size());
    if (!failed.empty()) progress += QStringLiteral(", %1 failed").arg(failed.size());
    Progress->setText(progress);
    Unit->setText(QStringLiteral("%1 %2, %3\nStation: %4")
                      .arg(r.model,
                           r.unitVersion.isEmpty() ? QStringLiteral("(chosen by hand)") : r.unitVersion,
                           r.operatorName, r.station));
    // A new run begins. The marks of answered questions are kept by step number, and the same
    // numbers mean other steps in the new run, so they must go before RebuildQuestions() reads
    // them.
    if (r.id != shownRun) {
        shownRun = r.id;
        justAnswered.clear();
        SerialNumber->setFocus();
    }
    // The field follows the run's number, but blanks around the typed text count as no difference.
    // A refresh between two keystrokes then does not rewrite the field and move the cursor.
    if (!jig.Run.IsSaved() && SerialNumber->text().trimmed() != r.serialNumber)
        SerialNumber->setText(r.serialNumber);
    // The history follows the run's serial number, however it came (typed, scanned, Next Unit).
    if (!jig.Run.IsSaved()) Check->SerialChanged(r.serialNumber, r.station, false);
    // Saved: the next serial number scanned replaces this one and begins the next unit.
    if (jig.Run.IsSaved() && !shownSaved) {
        // Done once, when the run turns from open to saved. At every refresh it would select what
        // is being typed, and the next character would wipe it out.
        SerialNumber->selectAll();
        SerialNumber->setFocus();
    }
    shownSaved = jig.Run.IsSaved();
    ShowSavedLine();
    // An empty field is not marked: a number not entered yet is not a wrong one.
    const QString serialStyle = SerialNumberValid() || SerialNumber->text().isEmpty()
                                    ? QString()
                                    : QStringLiteral("QLineEdit { background: #ffd0d0; }");
    if (SerialNumber->styleSheet() != serialStyle) SerialNumber->setStyleSheet(serialStyle);
    RebuildQuestions();
}

// Buttons and keys both end here. The mark is set before the run gets the answer, so a rebuild
// brought about by that answer already finds it and keeps the row for a moment.
void TRunPanel::Answered(int step, bool yes) {
    justAnswered[step] = yes;
    answeredTimer->start();
    jig.Run.Answer(step, yes);
}

void TRunPanel::AnswerFirst(bool yes) {
    for (const TQuestionRow& row : rows)
        if (!row.answered) {
            Answered(row.step, yes);
            // Leaves at once, because the answer can rebuild rows, and the loop must not go on
            // over a list that was replaced.
            return;
        }
}

// Works out which rows should be there and replaces the widgets only when that differs from what
// is shown. Say steps 2 and 5 are shown, 2 was just answered and 7 is newly asked: pending is 5,
// 7, and the rows become 2 (answered), 5, 7.
void TRunPanel::RebuildQuestions() {
    const TRunTracker* run = jig.Run.Current();
    std::vector<int> pending;
    if (run && !jig.Run.IsSaved()) pending = run->PendingQuestions();
    // The rows shown keep their places while they are open or were answered a moment ago; new
    // questions come below them in the order asked.
    std::vector<int> shown;
    for (int step : shownQuestions)
        if (justAnswered.count(step) || std::find(pending.begin(), pending.end(), step) != pending.end())
            shown.push_back(step);
    for (int step : pending)
        if (std::find(shown.begin(), shown.end(), step) == shown.end()) shown.push_back(step);
    // Marks of recent answers can still have brought rows in above; without an open run none of
    // them may stay.
    if (!run || jig.Run.IsSaved()) shown.clear();

    // Answered means marked and no longer pending. A step that is asked again while its mark is
    // fresh shows as an open question with working buttons.
    std::vector<bool> answered;
    for (int step : shown)
        answered.push_back(justAnswered.count(step) &&
                           std::find(pending.begin(), pending.end(), step) == pending.end());
    // Unchanged rows keep their widgets. A button replaced between press and release would lose
    // the click, and refreshes can come at any moment. The sizes are compared first, so the loop
    // below stays within both lists.
    bool same = shown == shownQuestions && answered.size() == rows.size();
    for (size_t i = 0; same && i < rows.size(); ++i)
        same = rows[i].answered == answered[i];
    if (!same) {
        shownQuestions = shown;
        // A row may be going because its own button was clicked: it goes once the click is over.
        for (const TQuestionRow& row : rows) {
            // The buttons' parent is the row's frame, and deleting it takes the buttons and the
            // text along. It is hidden at once, so the old row takes no room beside the new ones
            // until it is deleted.
            QWidget* box = row.yes->parentWidget();
            box->hide();
            box->deleteLater();
        }
        rows.clear();
        bool first = true;
        for (size_t i = 0; i < shown.size(); ++i) {
            const int step = shown[i];
            // run cannot be null here, as shown was emptied without one. The questions' numbers
            // are indexes into the run's steps.
            const TRunStep& s = run->Run().steps[static_cast<size_t>(step)];
            auto* box = new QFrame(questionBox);
            box->setFrameShape(QFrame::Box);
            auto* boxLayout = new QVBoxLayout(box);
            boxLayout->setContentsMargins(3, 1, 3, 1);
            boxLayout->setSpacing(1);
            auto* buttons = new QHBoxLayout();
            // The keys are named on the first open row, the same one that AnswerFirst() picks;
            // answered rows above it are passed over.
            const bool isFirst = first && !answered[i];
            auto* yes = new QPushButton(isFirst ? QStringLiteral("Yes (F7)") : QStringLiteral("Yes"), box);
            auto* no = new QPushButton(isFirst ? QStringLiteral("No (F8)") : QStringLiteral("No"), box);
            if (!answered[i]) first = false;
            yes->setFocusPolicy(Qt::NoFocus);
            no->setFocusPolicy(Qt::NoFocus);
            yes->setFixedHeight(QuestionButtonHeight);
            no->setFixedHeight(QuestionButtonHeight);
            buttons->addWidget(yes);
            buttons->addWidget(no);
            // The buttons above the text: a question of two lines moves no button.
            boxLayout->addLayout(buttons);
            QString text = s.name + QStringLiteral(": ") + s.question;
            if (answered[i])
                text = s.name + (justAnswered.at(step) ? QStringLiteral(": answered yes")
                                                       : QStringLiteral(": answered no"));
            boxLayout->addWidget(WrappedLabel(box, text));
            if (answered[i]) {
                yes->setEnabled(false);
                no->setEnabled(false);
            }
            questionLayout->insertWidget(questionLayout->count() - 1, box);
            // The step's number is captured by value and not the row, since rows is filled anew at
            // each rebuild.
            connect(yes, &QPushButton::clicked, this,
                    [this, step] { RunReportingExceptions([&] { Answered(step, true); }); });
            connect(no, &QPushButton::clicked, this,
                    [this, step] { RunReportingExceptions([&] { Answered(step, false); }); });
            rows.push_back({step, yes, no, answered[i]});
        }
    }
    ShowQuestionHeading();
    // Once the rows are laid out, the heading says whether some are out of sight.
    QTimer::singleShot(0, this, [this] { ShowQuestionHeading(); });
}

// Counts the open rows only; one that still shows its answer is not in the number.
void TRunPanel::ShowQuestionHeading() {
    int open = 0;
    for (const TQuestionRow& row : rows)
        open += !row.answered;
    QString heading =
        open == 0 ? QStringLiteral("No question open.") : QStringLiteral("Questions (%1):").arg(open);
    // Never one hidden without saying so.
    const int room = scroll->viewport()->height();
    // Compares the height the rows ask for with the visible part of the list. Before the first
    // layout the room can be 0, and then the plain count is shown.
    if (open > 0 && room > 0 && questionBox->sizeHint().height() > room)
        heading = QStringLiteral("Questions (%1; scroll for more):").arg(open);
    if (Questions->text() != heading) Questions->setText(heading);
}

void TRunPanel::FailStepClick() {
    const TRunTracker* run = jig.Run.Current();
    if (!run || jig.Run.IsSaved()) return;
    QStringList names;
    for (const TRunStep& step : run->Run().steps)
        names << step.name;
    auto* dialog = new QInputDialog(this);
    dialog->setWindowTitle(QStringLiteral("Fail a Step"));
    dialog->setLabelText(QStringLiteral("Step:"));
    dialog->setComboBoxItems(names);
    dialog->setComboBoxEditable(false);
    // OpenDialog takes what follows as a callback, so the list of names is captured by value.
    // Should the chosen text not be in it, indexOf gives -1, and AskFailReason() marks nothing for
    // a negative step.
    OpenDialog(dialog, [this, dialog, names](int result) {
        if (result != QDialog::Accepted) return;
        const QString name = dialog->textValue();
        AskFailReason(static_cast<int>(names.indexOf(name)), name,
                      QStringLiteral("Why did %1 fail?").arg(name), QString());
    });
}

// Calls itself again, with a longer prompt, for as long as the reason holds control characters.
// The refused text is passed back in as reason, so the operator corrects it and need not type it
// anew. Cancelling any of these boxes marks nothing.
void TRunPanel::AskFailReason(int step, const QString& name, const QString& prompt, const QString& reason) {
    auto* dialog = new QInputDialog(this);
    dialog->setWindowTitle(QStringLiteral("Fail a Step"));
    dialog->setLabelText(prompt);
    dialog->setTextValue(reason);
    OpenDialog(dialog, [this, dialog, step, name](int result) {
        if (result != QDialog::Accepted) return;
        const QString given = dialog->textValue();
        // The reason goes into every record and to the line's server: no control characters.
        if (!ControlCharacterIn(given).isEmpty())
            return AskFailReason(
                step, name,
                QStringLiteral("The reason may not hold control characters (a tab, a line break, NUL).\n"
                               "Why did %1 fail?")
                    .arg(name),
                given);
        // The run may have moved on while the box was up: only the run it was asked for is marked.
        if (jig.Run.Current() && !jig.Run.IsSaved() && step >= 0 &&
            step < static_cast<int>(jig.Run.Current()->Run().steps.size()) &&
            jig.Run.Current()->Run().steps[static_cast<size_t>(step)].name == name)
            jig.Run.MarkFailed(step, given);
    });
}
