#pragma once
// One line of comma-separated values as spreadsheets read them: a field is quoted where it holds
// a comma, a quote or a line break, or begins or ends with white space; quotes inside are doubled.
// Text that a spreadsheet would run as a formula (it begins with =, +, -, @, a tab or a carriage
// return) is written after a single quote, inside quotes, so that it shows as the text it is;
// a number, -3 or -0.5 too, stays a number.
#include <QByteArray>
#include <QStringList>

QByteArray CsvField(const QString& text);
QByteArray CsvLine(const QStringList& fields); // ends in CR LF
