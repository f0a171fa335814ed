#include "panels/TBirch_Form.h"

TTBirch_Form_Main* TBirch_Form_Main = nullptr;

TTBirch_Form_Main::TTBirch_Form_Main(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Test Birch "));
    setStatusTip(QStringLiteral("Test Birch Control Microphone."));
    resize(640, 390);
}
