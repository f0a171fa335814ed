#pragma once
// The column beside the panels that follows the unit's run: the verdict in large letters, the
// serial number (a barcode scanner types it and ends with Enter), who and what is tested, the
// questions that need the operator's eyes with their Yes and No buttons, and a button to fail a
// step with a reason. Nothing here is modal: the operator keeps working the unit.
#include <QFrame>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

struct TJig;

class TRunPanel : public QFrame {
    Q_OBJECT
  public:
    explicit TRunPanel(TJig& owner, QWidget* parent = nullptr);

    TJig& jig;

    QLabel* Verdict;
    QLabel* Progress;
    QLineEdit* SerialNumber;
    QLabel* Unit;
    QLabel* Questions; // the heading over the questions
    QPushButton* FailStep;

    // Shows the station's run as it stands.
    void Refresh();
    // The question rows shown now, in step order: the step's index, its Yes and No buttons.
    struct TQuestionRow {
        int step;
        QPushButton* yes;
        QPushButton* no;
    };
    const std::vector<TQuestionRow>& QuestionRows() const { return rows; }
    // True when the serial number field matches the line's pattern.
    bool SerialNumberValid() const;

  public slots:
    void FailStepClick();

  private:
    void SerialNumberEdited();
    void RebuildQuestions();

    QWidget* questionBox;
    QVBoxLayout* questionLayout;
    std::vector<TQuestionRow> rows;
    std::vector<int> shownQuestions;
    QString shownRun; // the id of the run shown: a new one takes the scanner's keystrokes
};

// Colours of the verdict: green, red and grey.
QString VerdictStyle(const QString& verdict);
