#pragma once
// The help window of Help, Contents: the operator's guide that ships inside the program.
#include <QWidget>

class QTextBrowser;

class THelpWindow : public QWidget {
    Q_OBJECT
  public:
    explicit THelpWindow(QWidget* parent = nullptr);

    QTextBrowser* Browser() const { return browser; }

  private:
    QTextBrowser* browser;
};

// Where the guide lives among the program's resources.
constexpr const char* OperatorGuideUrl = "qrc:/docs/operator-guide.md";
