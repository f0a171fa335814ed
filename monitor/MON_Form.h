#pragma once
// The serial monitor: a trace of every frame on the line, the link status, Start and Stop of
// the link, and raw messages typed in hexadecimal.
#include "monitor/TraceLog.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class TraceListModel;
struct TJig;

class TMON_Form_Monitor : public QDialog {
    Q_OBJECT
  public:
    explicit TMON_Form_Monitor(TJig& owner, QWidget* parent = nullptr);

    // The jig whose line the monitor traces.
    TJig& jig;

    QListView* MON_ListBox_CommsMsg;
    QPushButton* MON_Btn_Start;
    QPushButton* MON_Btn_Stop;
    QPushButton* MON_Btn_Clear;
    QPushButton* MON_Btn_Read;
    QLabel* MON_Label_LinkState;
    QLineEdit* MON_Edit_SendData;
    QPushButton* MON_Btn_SendData;
    // Writes the long trace log to a text file.
    QPushButton* MON_Btn_Save;

    TraceListModel* TraceLines() const { return traceLines; }
    // The selected trace line, -1 for none; the view catches up with the list on the next pass
    // of the event loop.
    int SelectedRow() const;

    // The last 100,000 trace lines with their time and direction, beside the list's 200. The
    // monitor's Clear empties only the list.
    TraceLog& TraceLogLines() { return traceLog; }

    // What the link tells the monitor: a trace line of a frame sent or received, into the list
    // and the long trace log; the link's status text.
    void MonitorAddTraceLine(const char* line, TraceDirection direction);
    void MonitorSetLinkText(const QString& text);

  public slots:
    void FormCreate();
    void MON_Btn_StartClick();
    void MON_Btn_StopClick();
    void MON_Btn_ClearClick();
    void MON_Btn_ReadClick();
    void MON_Btn_SendDataClick();
    void MON_Btn_SaveClick();

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void ShowNewestLine();

    TraceListModel* traceLines;
    TraceLog traceLog;
    // Selecting and scrolling to the newest line is done once per pass of the event loop, however
    // many lines arrived in it.
    QTimer showNewestTimer;
    // Taken at the first line of a pass: whether the view was at the newest line, and if not, the
    // line at the top of the view and how many lines have since dropped off the full list.
    bool followNewest = true;
    int heldTopRow = 0;
    int droppedWhileHeld = 0;
};

extern const char* const InvalidSendDataMessage;
