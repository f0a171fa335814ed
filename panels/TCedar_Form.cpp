#include "panels/TCedar_Form.h"

TTCedar_Form_Main* TCedar_Form_Main = nullptr;

TTCedar_Form_Main::TTCedar_Form_Main(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Test Cedar"));
    setStatusTip(QStringLiteral("Test Cedar Handset."));
    resize(640, 390);
}
