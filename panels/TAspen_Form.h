#pragma once
// The Aspen test panel: a drawing of the unit whose keys take the colour of their results.
#include <QWidget>

class TTAspen_Form_Main : public QWidget {
    Q_OBJECT
  public:
    explicit TTAspen_Form_Main(QWidget* parent = nullptr);
};

extern TTAspen_Form_Main* TAspen_Form_Main;
