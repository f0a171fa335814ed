#pragma once
// The column beside the panels that follows the unit's run: the verdict in letters to be read
// from across the bench with the failed (or untested) steps under it, Save and Next Unit, the
// line that says where the saved run went, the serial number (a barcode scanner types it and
// ends with Enter), who and what is tested, the questions that need the operator's eyes with
// their Yes and No buttons, and a button to fail a step with a reason. Nothing here is modal: the
// operator keeps working the unit.
#include <QFrame>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

struct TJig;
class TUnitCheck;
struct TOverride;

class TRunPanel : public QFrame {
    Q_OBJECT
  public:
    explicit TRunPanel(TJig& owner, QWidget* parent = nullptr);

    TJig& jig;

    QLabel* Verdict;
    QLabel* StepsToSee; // the failed steps by name; the untested ones while INCOMPLETE
    QPushButton* Save;
    QPushButton* NextUnit;
    QLabel* SavedLine;
    QLabel* Progress;
    QLineEdit* SerialNumber;
    QLabel* Unit;
    // The unit's history and status at the scan, and what the line's retest policy says of it.
    QLabel* UnitHistory;
    QLabel* UnitEvents;    // its latest runs and repairs, one line each
    QPushButton* Override; // a supervisor's override of a refusal
    TUnitCheck* Check;
    QLabel* Questions; // the heading over the questions
    QPushButton* FailStep;

    // What Save and Next Unit do (the main window's commands); Next Unit is given the serial
    // number the scanner typed when it began the next unit.
    std::function<void()> save;
    std::function<void(const QString& serial)> nextUnit;
    // Where the saved run is now ("Saved LR260042 PASS to the bench; line: waiting"); read again
    // every few seconds while the line is waiting.
    std::function<QString()> savedLine;
    // Asks for the supervisor's override (tests answer in its place); nullopt when cancelled.
    std::function<std::optional<TOverride>(const QString& refusal)> askOverride;

    // Shows the station's run as it stands.
    void Refresh();
    // The run was saved: the saved line shows until the next run.
    void ShowSaved();
    // The question rows shown now, in the order asked: the step's index, its Yes and No buttons.
    // A row just answered stays in its place, its buttons off, for a moment.
    struct TQuestionRow {
        int step;
        QPushButton* yes;
        QPushButton* no;
        bool answered;
    };
    const std::vector<TQuestionRow>& QuestionRows() const { return rows; }
    // True when the serial number field matches the line's pattern.
    bool SerialNumberValid() const;

    // How long an answered row keeps its place.
    static constexpr int AnsweredRowMs = 1500;

  public slots:
    void FailStepClick();
    void OverrideClick();
    // The first open question answered from the keyboard (F7 Yes, F8 No).
    void AnswerFirst(bool yes);

  private:
    // Asks why step (named name) failed, starting from reason, and marks it failed.
    void AskFailReason(int step, const QString& name, const QString& prompt, const QString& reason);
    void SerialNumberEdited();
    void RebuildQuestions();
    void Answered(int step, bool yes);
    void ShowVerdict(const QString& verdict);
    void ShowSavedLine();
    void ShowQuestionHeading();
    void ShowUnitHistory();

    QScrollArea* scroll;
    QScrollArea* historyScroll;
    QWidget* questionBox;
    QVBoxLayout* questionLayout;
    std::vector<TQuestionRow> rows;
    std::vector<int> shownQuestions;
    // Steps answered a moment ago, kept in place: the answer given.
    std::map<int, bool> justAnswered;
    QTimer* answeredTimer;
    QTimer* savedLineTimer;
    QString shownRun; // the id of the run shown: a new one takes the scanner's keystrokes
    bool shownSaved = false;
};

// Colours of the verdict: green, red and grey.
QString VerdictStyle(const QString& verdict);
