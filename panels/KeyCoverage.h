#pragma once
// The key coverage label in a corner of each panel: how many of the panel's keys the run of its
// model has seen working ("Keys 12 of 27"), marked once every key has been, and the names of the
// last few keys still to press ("Keys 25 of 27 \u2014 still: F3, 9"). The count is the run's own
// (its key steps that passed: a key released before the run began counts nowhere), read again
// whenever the code that writes the key table tells the panel view and whenever the run changes,
// so Clear and the identity report reset it although the shapes keep their colours until the next
// report.
#include "outcome/RunSession.h"
#include "panels/TShape.h"

#include <QLabel>
#include <QStringList>

#include <bitset>
#include <vector>

// The cells of run's key steps that passed; none without a run.
std::bitset<KeyResultCells> CellsSeenWorking(const TRun* run);

// Distinct cells of the shapes, and those seen working.
int KeyCount(const std::vector<TKeyShape>& shapes);
int KeysSeenWorking(const std::vector<TKeyShape>& shapes, const std::bitset<KeyResultCells>& working);

// The name of the key of a cell, nullptr for a cell the model has no name for.
using KeyNameOfCell = const char* (*)(int cell);

// Names of the keys not seen working, in the order of shapes, at most one per cell.
// Named as run calls their steps, where a run of the panel's model is given.
QStringList KeysStillToPress(const std::vector<TKeyShape>& shapes, const std::bitset<KeyResultCells>& working,
                             KeyNameOfCell keyName, const TRun* run = nullptr);

// The names are listed once this few keys or fewer remain.
constexpr int KeysNamedWhenLeft = 6;

class TKeyCoverageLabel : public QLabel {
    Q_OBJECT
  public:
    // shapes is the panel's key table and must outlive the label (both belong to the panel), as
    // must run, its jig's run session; model is the panel's, whose row names its keys.
    TKeyCoverageLabel(QWidget* parent, const std::vector<TKeyShape>& shapes, const TRunSession& run,
                      int32_t model, int left, int top);

    // Reads the run again; changes the text only when the count changed.
    void Update();
    bool Complete() const { return complete; }

  private:
    const std::vector<TKeyShape>& shapes;
    const TRunSession& run;
    int32_t model;
    KeyNameOfCell keyName;
    QColor normalText;
    int seen = -1;
    bool complete = false;
};

// Where every panel shows its label: the top right corner, clear of each drawing.
constexpr int CoverageLeft = 400;
constexpr int CoverageTop = 4;
