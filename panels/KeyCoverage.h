#pragma once
// The key coverage label in a corner of each panel: how many of the panel's keys have been seen
// pressed and released ("Keys 12 of 27"), marked once every key has been, and the names of the
// last few keys still to press ("Keys 25 of 27 \u2014 still: F3, 9"). Every label follows its
// jig's KeyResults at once: the code that writes the table tells the panel view, so Clear and the
// identity report reset the count although the shapes keep their colours until the next report.
#include "panels/TShape.h"

#include <QLabel>
#include <QStringList>

#include <vector>

// Distinct cells of the shapes, and those whose last report was a release.
int KeyCount(const std::vector<TKeyShape>& shapes);
int KeysSeenWorking(const std::vector<TKeyShape>& shapes, const int32_t* keyResults);

// The name of the key of a cell, nullptr for a cell the model has no name for.
using KeyNameOfCell = const char* (*)(int cell);

// Names of the keys whose last report was not a release, in the order of shapes, at most one per
// cell.
QStringList KeysStillToPress(const std::vector<TKeyShape>& shapes, const int32_t* keyResults,
                             KeyNameOfCell keyName);

// The names are listed once this few keys or fewer remain.
constexpr int KeysNamedWhenLeft = 6;

class TKeyCoverageLabel : public QLabel {
    Q_OBJECT
  public:
    // shapes is the panel's key table and must outlive the label (both belong to the panel);
    // keyResults is its jig's KeyResults.
    TKeyCoverageLabel(QWidget* parent, const std::vector<TKeyShape>& shapes, const int32_t* keyResults,
                      KeyNameOfCell keyName, int left, int top);

    // Reads the table again; changes the text only when the count changed.
    void Update();
    bool Complete() const { return complete; }

  private:
    const std::vector<TKeyShape>& shapes;
    const int32_t* keyResults;
    KeyNameOfCell keyName;
    QColor normalText;
    int seen = -1;
    bool complete = false;
};

// Where every panel shows its label: the top right corner, clear of each drawing.
constexpr int CoverageLeft = 400;
constexpr int CoverageTop = 4;
