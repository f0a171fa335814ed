#include "panels/TAspen_Form.h"

TTAspen_Form_Main* TAspen_Form_Main = nullptr;

TTAspen_Form_Main::TTAspen_Form_Main(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Test Aspen"));
    setStatusTip(QStringLiteral("Test Aspen Control Head."));
    resize(640, 390);
}
