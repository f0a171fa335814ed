#pragma once
// The Larch test panel: a drawing of the unit whose keys take the colour of their results.
#include <QWidget>

class TTLarch_Form_Main : public QWidget {
    Q_OBJECT
  public:
    explicit TTLarch_Form_Main(QWidget* parent = nullptr);
};

extern TTLarch_Form_Main* TLarch_Form_Main;
