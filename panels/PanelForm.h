#pragma once
// What every model's panel has, so that the station's windows reach any panel alike: the shapes
// of its drawing's keys with their cells, the coverage label, and the label that shows the
// unit's reported version where the panel has one.
#include "panels/TShape.h"

#include <QWidget>

#include <vector>

class QLabel;
class TKeyCoverageLabel;

class TPanelForm : public QWidget {
  public:
    explicit TPanelForm(QWidget* parent = nullptr) : QWidget(parent) {}

    // The keyed shapes with their cells, in the order of the drawing.
    std::vector<TKeyShape> KeyShapes;
    // How many of them the run has seen working, in the panel's top right corner.
    TKeyCoverageLabel* KeyCoverage = nullptr;
    // The caption of the reported version; nullptr for a panel that shows none.
    virtual QLabel* VersionLabel() const { return nullptr; }
    // The controls as at program start, for the next unit (the version it reports and the read
    // result are the decoders'); sends nothing.
    virtual void ShowStartUpState() {}
};
