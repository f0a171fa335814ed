#pragma once
// The Cedar test panel: a drawing of the unit whose keys take the colour of their results.
#include <QWidget>

class TTCedar_Form_Main : public QWidget {
    Q_OBJECT
  public:
    explicit TTCedar_Form_Main(QWidget* parent = nullptr);
};

extern TTCedar_Form_Main* TCedar_Form_Main;
