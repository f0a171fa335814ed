/*
 * Shows a jig's serial traffic as a list of trace lines with the link's status, and lets the
 * operator start or stop the link and send typed hexadecimal messages. A trace line enters the
 * long log and the short list at once, while selecting and scrolling wait for a zero-interval
 * timer, so a burst of lines costs one view update. The first line of a burst records where the
 * view stood, and ShowNewestLine then follows the newest line or holds the operator's place.
 */
#include "monitor/MON_Form.h"

#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "data/Dat_unit.h"
#include "messages/Com_lvl2.h"
#include "messages/Com_rwe.h"
#include "monitor/MON_SendData.h"
#include "monitor/TraceListModel.h"
#include "monitor/TraceLogFile.h"
#include "outcome/Jig.h"
#include "platform/FixedDialog.h"
#include "platform/MessageBoxes.h"
#include "platform/StationFont.h"
#include "platform/VelmarApplication.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>

// A const at namespace scope is private to its source file by default; the extern declaration in
// the header is what lets other files link to it.
const char* const InvalidSendDataMessage = "Send Data contains invalid characters.                   \n"
                                           "Valid characters are:  0123456789 ABCDEF                   \n"
                                           "    ";

namespace {
constexpr int LinkStateFontSize = 16;
QPushButton* Button(QWidget* parent, const char* caption, int top) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setGeometry(416, top, 75, 25);
    // Push buttons in a dialog are auto-default otherwise, and Enter in the Send box would click
    // one.
    button->setAutoDefault(false);
    return button;
}
} // namespace

TMON_Form_Monitor::TMON_Form_Monitor(TJig& owner, QWidget* parent) : QDialog(parent), jig(owner) {
    SetUpFixedDialog(this, QStringLiteral("MAP27 Serial Monitor"), QSize(508, 376));

    traceLines = new TraceListModel(this);
    MON_ListBox_CommsMsg = new QListView(this);
    MON_ListBox_CommsMsg->setObjectName(QStringLiteral("MON_ListBox_CommsMsg"));
    MON_ListBox_CommsMsg->setGeometry(24, 24, 369, 313);
    MON_ListBox_CommsMsg->setModel(traceLines);
    MON_ListBox_CommsMsg->setUniformItemSizes(true);
    MON_ListBox_CommsMsg->setSelectionMode(QAbstractItemView::SingleSelection);
    MON_ListBox_CommsMsg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Trace lines are shown whole, however long: the list scrolls sideways instead.
    MON_ListBox_CommsMsg->setTextElideMode(Qt::ElideNone);
    MON_ListBox_CommsMsg->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Selecting the newest line scrolls to it only while the operator has not scrolled away.
    MON_ListBox_CommsMsg->setAutoScroll(false);

    MON_Btn_Start = Button(this, "Start", 24);
    MON_Btn_Stop = Button(this, "Stop", 64);
    MON_Btn_Clear = Button(this, "Clear", 104);
    MON_Btn_Read = Button(this, "Read", 160);
    MON_Btn_Read->setVisible(false);

    MON_Label_LinkState = new QLabel(QStringLiteral("Link Lost"), this);
    MON_Label_LinkState->setObjectName(QStringLiteral("MON_Label_LinkState"));
    MON_Label_LinkState->setTextFormat(Qt::PlainText);
    QFont stateFont = StationFont(LinkStateFontSize);
    stateFont.setBold(true);
    MON_Label_LinkState->setFont(stateFont);
    MON_Label_LinkState->setGeometry(24, 344, 150, 20);

    MON_Edit_SendData = new QLineEdit(this);
    MON_Edit_SendData->setObjectName(QStringLiteral("MON_Edit_SendData"));
    MON_Edit_SendData->setGeometry(176, 344, 217, 21);
    MON_Edit_SendData->setStatusTip(
        QStringLiteral("Send serial data to head (hex)  eg. 00 A9 04 00 00 04 01 05"));

    MON_Btn_SendData = Button(this, "Send", 336);
    MON_Btn_SendData->setStatusTip(QStringLiteral("Send serial data to head."));

    MON_Btn_Save = Button(this, "Save", 200);
    MON_Btn_Save->setObjectName(QStringLiteral("MON_Btn_Save"));
    MON_Btn_Save->setStatusTip(QStringLiteral("Save the last 100,000 trace lines to a text file."));

    setTabOrder(MON_Btn_Start, MON_Btn_Stop);
    setTabOrder(MON_Btn_Stop, MON_Btn_Clear);
    setTabOrder(MON_Btn_Clear, MON_ListBox_CommsMsg);
    setTabOrder(MON_ListBox_CommsMsg, MON_Btn_Read);
    setTabOrder(MON_Btn_Read, MON_Edit_SendData);
    setTabOrder(MON_Edit_SendData, MON_Btn_SendData);
    setTabOrder(MON_Btn_SendData, MON_Btn_Save);

    // Clicks run their handler inside RunReportingExceptions, because an exception must not escape
    // from a slot into Qt's event loop. Code that calls a handler directly does not get this
    // wrapping.
    const auto bind = [this](QPushButton* button, void (TMON_Form_Monitor::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { RunReportingExceptions([this, handler] { (this->*handler)(); }); });
    };
    bind(MON_Btn_Start, &TMON_Form_Monitor::MON_Btn_StartClick);
    bind(MON_Btn_Stop, &TMON_Form_Monitor::MON_Btn_StopClick);
    bind(MON_Btn_Clear, &TMON_Form_Monitor::MON_Btn_ClearClick);
    bind(MON_Btn_Read, &TMON_Form_Monitor::MON_Btn_ReadClick);
    bind(MON_Btn_SendData, &TMON_Form_Monitor::MON_Btn_SendDataClick);
    bind(MON_Btn_Save, &TMON_Form_Monitor::MON_Btn_SaveClick);

    showNewestTimer.setSingleShot(true);
    showNewestTimer.setInterval(0);
    connect(&showNewestTimer, &QTimer::timeout, this, &TMON_Form_Monitor::ShowNewestLine);

    FormCreate();
}

void TMON_Form_Monitor::FormCreate() {}

int TMON_Form_Monitor::SelectedRow() const {
    const QModelIndex current = MON_ListBox_CommsMsg->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TMON_Form_Monitor::MonitorAddTraceLine(const char* text, TraceDirection direction) {
    traceLog.Append(QDateTime::currentMSecsSinceEpoch(), direction, text);
    const QString line = QString::fromLatin1(text);
    if (!showNewestTimer.isActive()) {
        // The view has not yet laid out the lines of this pass: it still shows where it was.
        const QScrollBar* bar = MON_ListBox_CommsMsg->verticalScrollBar();
        // A hidden window counts as following, and so does a list too short to scroll, where value
        // and maximum are both 0. The held row is -1 when no line lies at the view's top corner.
        followNewest = !isVisible() || bar->value() >= bar->maximum();
        heldTopRow = followNewest ? 0 : MON_ListBox_CommsMsg->indexAt(QPoint(0, 0)).row();
        droppedWhileHeld = 0;
        showNewestTimer.start();
    }
    // This must be tested before Append: only a list that is already full loses its oldest line.
    // With room for one more line, three arrivals drop two.
    if (traceLines->rowCount() == TraceListModel::MaxLines) ++droppedWhileHeld;
    traceLines->Append(line);
}

void TMON_Form_Monitor::MonitorSetLinkText(const QString& text) {
    if (MON_Label_LinkState->text() == text) return;
    // The label cannot grow: the Send box follows it. A text too long for it at the status
    // font's size is shown whole in a smaller size.
    QFont font = StationFont(LinkStateFontSize);
    // Bold is set before measuring because it changes the width. Each new text starts again from
    // the full size, so a short one after a long one is large again; shrinking ends at 8 pixels
    // even if the text is still too wide.
    font.setBold(true);
    while (font.pixelSize() > 8 && QFontMetrics(font).horizontalAdvance(text) > MON_Label_LinkState->width())
        font.setPixelSize(font.pixelSize() - 1);
    MON_Label_LinkState->setFont(font);
    MON_Label_LinkState->setText(text);
}

void TMON_Form_Monitor::ShowNewestLine() {
    const int rows = traceLines->rowCount();
    if (rows == 0) return;
    const QModelIndex newest = traceLines->index(rows - 1);
    // The selection moves even while the window is hidden or the operator has scrolled away; with
    // auto-scroll off this leaves the view where it is.
    MON_ListBox_CommsMsg->setCurrentIndex(newest);
    if (!isVisible()) return;
    if (followNewest) {
        MON_ListBox_CommsMsg->scrollTo(newest);
    } else if (heldTopRow >= 0) {
        // The full list moves its lines up as the oldest go: keep the same lines in view.
        const int top = std::max(0, heldTopRow - droppedWhileHeld);
        // Held row 50 with three lines dropped becomes row 47, the same text. If the held line
        // itself has gone, the oldest remaining line goes to the top.
        MON_ListBox_CommsMsg->scrollTo(traceLines->index(top), QAbstractItemView::PositionAtTop);
    }
    followNewest = true;
}

void TMON_Form_Monitor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Opening the window discards any held position, also for a timer that is still pending.
    followNewest = true;
    ShowNewestLine();
}

void TMON_Form_Monitor::keyPressEvent(QKeyEvent* event) {
    // The monitor has no Cancel button: Escape does nothing here.
    if (event->key() == Qt::Key_Escape) {
        // The base class would reject the dialog on Escape and so hide the monitor.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TMON_Form_Monitor::MON_Btn_StartClick() {
    StartLink(jig, ComPortNumber(jig.Dat));
}

void TMON_Form_Monitor::MON_Btn_StopClick() {
    CloseSerialPort(jig);
}

void TMON_Form_Monitor::MON_Btn_ClearClick() {
    // A timer left running would make the next line skip recording the view's position, and the
    // row held from before the clear would be used.
    showNewestTimer.stop();
    traceLines->Clear();
}

void TMON_Form_Monitor::MON_Btn_ReadClick() {
    // 1024 bytes are eight 128-byte blocks, for which RweStartRead expects a count of 1023 / 128 +
    // 2 = 9. If the first block carries number 1, the counter becomes 2 on that block and reaches
    // 9 on the eighth.
    RweStartRead(jig, 384, 1024);
}

void TMON_Form_Monitor::MON_Btn_SendDataClick() {
    const QString typed = MON_Edit_SendData->text();
    if (typed.isEmpty()) return;
    const int length = static_cast<int>(std::min<qsizetype>(typed.size(), SendDataMaxChars));
    const QString upper = typed.toUpper();
    MON_Edit_SendData->setText(upper);
    // Upper-casing can lengthen a text, as one sharp s becomes SS, so the limit taken from the
    // typed text is applied again to the converted one.
    const int looked = static_cast<int>(std::min<qsizetype>(upper.size(), length));

    // Room for the length byte and 127 data bytes: 255 characters hold at most 127 digit pairs.
    // The operator types no length; "A9 04" becomes 2, A9, 04.
    uint8_t message[128];
    if (!ParseSendData(reinterpret_cast<const char16_t*>(upper.utf16()), looked, message)) {
        ShowMessageBox(MessageKind::Error, QStringLiteral("Error"),
                       QString::fromLatin1(InvalidSendDataMessage), this);
        return;
    }
    // A refused message stays in the Send box, so it can be sent again once the queue has drained.
    if (!MsgQueueAndStep(jig, message)) {
        ShowMessageBox(MessageKind::Error, QStringLiteral("Error"),
                       QStringLiteral("The message was not sent: the outgoing queue is full "
                                      "(%1 bytes wait for the link).")
                           .arg(MsgQueueUsed(jig)),
                       this);
        return;
    }
}

void TMON_Form_Monitor::MON_Btn_SaveClick() {
    ChooseTraceLogFile(this, [this](const QString& path) {
        // An empty path means that nothing is to be written. Otherwise the log is saved as it
        // stands when this callback runs, not as it was at the click.
        if (path.isEmpty()) return;
        QString error;
        if (!WriteTraceLogFile(traceLog, path, &error))
            ShowMessageBox(MessageKind::Error, QStringLiteral("Error"),
                           QStringLiteral("The trace log could not be saved to %1.\n%2").arg(path, error),
                           this);
    });
}
