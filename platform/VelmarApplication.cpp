#include "platform/VelmarApplication.h"

#include "platform/MessageBoxes.h"
#include "platform/SpeedButtonStyle.h"

#include <stdexcept>

VelmarApplication::VelmarApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The application title names the program to the window system (its class) and to the
    // message boxes; it is not made the display name, which Qt would append to every caption.
    setApplicationName(QString::fromLatin1(ApplicationTitle));
    setStyle(new TSpeedButtonStyle); // the application owns it
}

bool VelmarApplication::notify(QObject* receiver, QEvent* event) {
    // No control pops up a tip: hints go to the main window's status bar only.
    if (event->type() == QEvent::ToolTip) return true;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportException(std::current_exception());
    }
    return false;
}

void ShowDefaultErrorReport(const QString& message) {
    ShowMessageBox(MessageKind::Error, QString::fromLatin1(ApplicationTitle), message);
}

void ReportException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ShowDefaultErrorReport(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowDefaultErrorReport(QStringLiteral("Unknown exception."));
    }
}
