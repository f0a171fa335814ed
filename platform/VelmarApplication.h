#pragma once
// The application object: an exception that escapes an event handler is shown in the default
// error report (the application title, its message and OK) and the message loop goes on.
#include <QApplication>

#include <exception>
#include <utility>

class VelmarApplication : public QApplication {
  public:
    VelmarApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

constexpr const char* ApplicationTitle = "VelmarFP";

// The default error report for an exception that reached the top of a handler.
void ShowDefaultErrorReport(const QString& message);
void ReportException(std::exception_ptr error);

// Runs a handler and reports what escapes it. Qt does not carry exceptions through its
// signal-slot calls, so every handler that Qt runs through a connection goes through here.
template <typename Handler> void RunReportingExceptions(Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        ReportException(std::current_exception());
    }
}
