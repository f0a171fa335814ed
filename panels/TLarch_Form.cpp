#include "panels/TLarch_Form.h"

TTLarch_Form_Main* TLarch_Form_Main = nullptr;

TTLarch_Form_Main::TTLarch_Form_Main(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Test Larch"));
    setStatusTip(QStringLiteral("Test Larch Control Unit."));
    resize(640, 390);
}
