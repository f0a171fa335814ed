#pragma once
// Writing the trace log to a text file that the operator picks.
#include <QString>

#include <functional>

class QWidget;
class TraceLog;

// Writes every kept line, oldest first, as the whole file: a temporary file beside it is renamed
// over it only once complete, so a failed save leaves an earlier file as it was. On failure
// returns false with the reason in error.
bool WriteTraceLogFile(const TraceLog& log, const QString& path, QString* error);

// Asks for the file to save to over parent's window alone, and hands it to chosen once the dialog
// closes; an empty path means the operator cancelled. Tests put their own chooser in place of the
// file dialog; an empty chooser brings the dialog back.
using TraceLogFileChooser = std::function<QString(QWidget* parent)>;
void SetTraceLogFileChooser(TraceLogFileChooser chooser);
void ChooseTraceLogFile(QWidget* parent, std::function<void(const QString& path)> chosen);
