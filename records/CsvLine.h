#pragma once
// One line of comma-separated values as spreadsheets read them: a field is quoted where it holds
// a comma, a quote or a line break, or begins or ends with white space; quotes inside are doubled.
#include <QByteArray>
#include <QStringList>

QByteArray CsvField(const QString& text);
QByteArray CsvLine(const QStringList& fields); // ends in CR LF
