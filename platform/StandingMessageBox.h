#pragma once
// A message that stays up without stopping the station: one non-modal box with an OK button.
// Shown again while it is up, it changes its text instead of stacking a second box; the code
// that raised it takes it down when what it says is over. With a message box sink installed
// (tests), each box opened goes to the sink and no window is made.
#include "platform/MessageBoxes.h"

#include <QPointer>
#include <QString>

class QMessageBox;
class QWidget;

class StandingMessageBox {
  public:
    StandingMessageBox() = default;
    ~StandingMessageBox();
    StandingMessageBox(const StandingMessageBox&) = delete;
    StandingMessageBox& operator=(const StandingMessageBox&) = delete;

    // parent: the window the box stands over (it goes with that window).
    void Show(MessageKind kind, const QString& title, const QString& text, QWidget* parent);
    void Dismiss();

    bool Shown() const;
    QString Text() const;
    // How many boxes have been opened, for tests: a changed text opens none.
    int Opened() const { return opened; }

  private:
    QPointer<QMessageBox> box;
    int opened = 0;
    // A box that went to the sink: up until dismissed.
    bool sentToSink = false;
    QString sinkText;
};
