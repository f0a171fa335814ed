#include "app/SET_Form.h"
#include "app/Bench.h"
#include "app/StationJig.h"

#include "app/MainForm.h"
#include "comms/COM_LVL00.h"
#include "data/Dat_unit.h"
#include "platform/FixedDialog.h"
#include "platform/QtSerialPortComponent.h"
#include "platform/VelmarApplication.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <vector>

namespace {
constexpr int ComPortItems = 4;
constexpr int SmallestDevicesFontSize = 8;

// The devices the port numbers open, a line for each item of the port group drawn level with its
// item. text() and the tool tip hold the lines whole; a line too long for the space is drawn with
// the middle of its path left out, never broken onto a second line.
class TDeviceLines : public QLabel {
  public:
    using QLabel::QLabel;

    // The middle of each line, from the label's top.
    std::vector<int> rows;

    // The height the lines take, whatever the width.
    int heightForWidth(int) const override {
        return rows.empty() ? 0 : rows.back() + fontMetrics().height() - fontMetrics().height() / 2;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics metrics = fontMetrics();
        const QStringList lines = text().split(QLatin1Char('\n'));
        for (size_t i = 0; i < rows.size() && i < static_cast<size_t>(lines.size()); ++i) {
            const QRect line(0, rows[i] - metrics.height() / 2, width(), metrics.height());
            painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(lines[static_cast<qsizetype>(i)], Qt::ElideMiddle, width()));
        }
    }
};
} // namespace

TSET_Form_Setup::TSET_Form_Setup(TStationJig& owner, QWidget* parent) : QDialog(parent), jig(owner) {
    SetUpFixedDialog(this, QStringLiteral("Setup"), QSize(367, 300));

    SET_RadioGrp_ComPort = new QGroupBox(QStringLiteral("COM Port"), this);
    SET_RadioGrp_ComPort->setObjectName(QStringLiteral("SET_RadioGrp_ComPort"));
    SET_RadioGrp_ComPort->setGeometry(32, 40, 113, 137);
    SET_RadioGrp_ComPort->setStatusTip(QStringLiteral("Specify the Serial Communications Port."));
    comPortItems = new QButtonGroup(this);
    for (int i = 0; i < ComPortItems; ++i) {
        auto* item = new QRadioButton(QStringLiteral("COM %1").arg(i + 1), SET_RadioGrp_ComPort);
        item->setGeometry(12, 22 + 26 * i, 90, 20);
        comPortItems->addButton(item, i);
    }
    comPortItems->button(0)->setChecked(true);

    SET_BitBtn_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SET_BitBtn_Cancel->setObjectName(QStringLiteral("SET_BitBtn_Cancel"));
    SET_BitBtn_Cancel->setGeometry(80, 256, 75, 25);
    // Enter presses the button that has the focus, and OK otherwise.
    SET_BitBtn_Cancel->setAutoDefault(true);

    SET_BitBtn_OK = new QPushButton(QStringLiteral("OK"), this);
    SET_BitBtn_OK->setObjectName(QStringLiteral("SET_BitBtn_OK"));
    SET_BitBtn_OK->setGeometry(208, 256, 75, 25);
    SET_BitBtn_OK->setDefault(true);

    SET_CheckBox_DebugMode = new QCheckBox(QStringLiteral("Debug Mode"), this);
    SET_CheckBox_DebugMode->setObjectName(QStringLiteral("SET_CheckBox_DebugMode"));
    SET_CheckBox_DebugMode->setGeometry(216, 160, 97, 17);

    SET_Bevel1 = new QFrame(this);
    SET_Bevel1->setObjectName(QStringLiteral("SET_Bevel1"));
    SET_Bevel1->setFrameShape(QFrame::HLine);
    SET_Bevel1->setFrameShadow(QFrame::Sunken);
    SET_Bevel1->setGeometry(-1, 232, 370, 3);

    auto* devices = new TDeviceLines(this);
    SET_Label_Devices = devices;
    SET_Label_Devices->setObjectName(QStringLiteral("SET_Label_Devices"));
    SET_Label_Devices->setTextFormat(Qt::PlainText);
    // Its height is that of its rows (heightForWidth), as a wrapped label's would be.
    SET_Label_Devices->setWordWrap(true);
    // Right of the port group, from the top of its first item to the bottom of its last, above
    // the check box.
    const auto itemRect = [this](int i) {
        const QAbstractButton* item = comPortItems->button(i);
        return QRect(item->mapTo(this, QPoint()), item->size());
    };
    const int top = itemRect(0).top();
    SET_Label_Devices->setGeometry(160, top, 200, itemRect(ComPortItems - 1).bottom() - top + 1);
    for (int i = 0; i < ComPortItems; ++i)
        devices->rows.push_back(itemRect(i).center().y() - top);

    setTabOrder(SET_RadioGrp_ComPort, SET_BitBtn_Cancel);
    setTabOrder(SET_BitBtn_Cancel, SET_BitBtn_OK);
    setTabOrder(SET_BitBtn_OK, SET_CheckBox_DebugMode);

    connect(SET_CheckBox_DebugMode, &QCheckBox::toggled, this,
            [this] { RunReportingExceptions([this] { SET_CheckBox_DebugModeClick(); }); });
    // The dialog closes after either button's handler, even when reopening the port failed.
    connect(SET_BitBtn_OK, &QPushButton::clicked, this, [this] {
        RunReportingExceptions([this] { SET_BitBtn_OKClick(); });
        if (jig.MF_Form_MainForm) jig.MF_Form_MainForm->ShowLinkStateOfClosedPort();
        accept();
    });
    connect(SET_BitBtn_Cancel, &QPushButton::clicked, this, [this] {
        RunReportingExceptions([this] { SET_BitBtn_CancelClick(); });
        reject();
    });
}

int TSET_Form_Setup::ItemIndex() const {
    return comPortItems->checkedId();
}

void TSET_Form_Setup::SetItemIndex(int index) {
    if (index < 0) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
        // all are cleared and put back afterwards.
        comPortItems->setExclusive(false);
        for (QAbstractButton* item : comPortItems->buttons())
            item->setChecked(false);
        comPortItems->setExclusive(true);
        return;
    }
    // Too large an index is cut to the last button, since button() returns null for an unknown id:
    // 7 becomes 3, which is COM 4.
    comPortItems->button(index < ComPortItems ? index : ComPortItems - 1)->setChecked(true);
}

void TSET_Form_Setup::showEvent(QShowEvent* event) {
    // Runs before the base class handles the event, so the controls hold the current values by
    // then.
    FormShow();
    QDialog::showEvent(event);
}

void TSET_Form_Setup::keyPressEvent(QKeyEvent* event) {
    // Escape presses Cancel, so that its handler runs; the close box runs no handler.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // click() goes through the connected lambda, which also rejects the dialog; returning here
        // keeps QDialog's own Escape handling from rejecting it again.
        SET_BitBtn_Cancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSET_Form_Setup::ShowDevices() {
    // Read afresh at every opening: a COMN link in the working directory may have changed.
    // Paths too long for the space are shown in a smaller size, the same for every line, and
    // past that with their middle left out, rather than running past the space's edge.
    // A port that another jig of the bench has cannot be chosen here, and says whose it is.
    QStringList lines;
    for (int i = 0; i < ComPortItems; ++i) {
        const bool taken = PortOfAnotherJig(i);
        comPortItems->button(i)->setEnabled(!taken);
        comPortItems->button(i)->setToolTip(
            taken ? QStringLiteral("Another jig of this PC has COM %1.").arg(i + 1) : QString());
        lines << (taken ? QStringLiteral("COM %1 is another jig's port").arg(i + 1)
                        : QStringLiteral("COM %1 opens %2")
                              .arg(i + 1)
                              .arg(QtSerialPortComponent::DevicePathFor(static_cast<uint16_t>(i + 1))));
    }
    SET_Label_Devices->setText(lines.join(QLatin1Char('\n')));
    SET_Label_Devices->setToolTip(SET_Label_Devices->text());
    QFont font = this->font();
    const auto fits = [&] {
        const QFontMetrics metrics(font);
        return std::all_of(lines.begin(), lines.end(), [&](const QString& line) {
            return metrics.horizontalAdvance(line) <= SET_Label_Devices->width();
        });
    };
    while (!fits() && font.pixelSize() > SmallestDevicesFontSize)
        font.setPixelSize(font.pixelSize() - 1);
    SET_Label_Devices->setFont(font);
}

void TSET_Form_Setup::FormShow() {
    ShowDevices();
    SetItemIndex(jig.Dat.SettingsRecord.ComPortIndex);
    SET_CheckBox_DebugMode->setChecked(jig.Dat.DebugMode != 0);
}

void TSET_Form_Setup::SET_CheckBox_DebugModeClick() {
    const bool on = SET_CheckBox_DebugMode->isChecked();
    jig.Dat.DebugMode = on ? 1 : 0;
    if (jig.MF_Form_MainForm) jig.MF_Form_MainForm->SerialMonitor1->setVisible(on);
}

bool TSET_Form_Setup::PortOfAnotherJig(int index) const {
    return jig.Bench && jig.Bench->JigOnPort(index, &jig);
}

void TSET_Form_Setup::SET_BitBtn_OKClick() {
    if (PortOfAnotherJig(ItemIndex())) return; // taken while the dialog was open
    jig.Dat.SettingsRecord.ComPortIndex = ItemIndex();
    if (jig.MF_Form_MainForm) jig.MF_Form_MainForm->ShowCaption();
    if (jig.COM_LVL0_Serial)
        jig.COM_LVL0_Serial->ApdComPort1->SetComNumber(
            PortNumberFromIndex(jig.Dat.SettingsRecord.ComPortIndex));
}

void TSET_Form_Setup::SET_BitBtn_CancelClick() {
    SetItemIndex(jig.Dat.SettingsRecord.ComPortIndex);
}
