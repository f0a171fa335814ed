#pragma once
// A panel label that shows its whole caption. It grows to the right as far as its parent's edge
// and, for a caption longer than that, wraps it onto further lines (anywhere, as a caption such
// as a memory read result need have no spaces) and grows downwards instead.
#include <QLabel>

class TCaptionLabel : public QLabel {
  public:
    TCaptionLabel(QWidget* parent, int left, int top, int width, int height);

    void SetCaption(const QString& caption);
    bool Wrapped() const { return wrapped; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QSize designSize;
    bool wrapped = false;
};
