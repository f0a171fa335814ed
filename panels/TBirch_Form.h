#pragma once
// The Birch test panel: a drawing of the unit whose keys take the colour of their results.
#include <QWidget>

class TTBirch_Form_Main : public QWidget {
    Q_OBJECT
  public:
    explicit TTBirch_Form_Main(QWidget* parent = nullptr);
};

extern TTBirch_Form_Main* TBirch_Form_Main;
