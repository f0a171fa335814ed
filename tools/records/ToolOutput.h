#pragma once
// What velmar-records writes: stored text made safe for a terminal, standard output, and the
// failure that ends a command (one line on standard error, exit status 2).
#include <QByteArray>
#include <QString>

constexpr int ExitError = 2;

struct TToolFailure {
    QString message;
};

[[noreturn]] void Fail(const QString& message);

// A stored field as it may go to a terminal: a line break, an escape sequence or a character that
// turns the text around is written as its escape (\n, \x1b, \u202e), so that one record stays one
// line and the terminal shows what is stored rather than doing it.
QString Printable(const QString& text);

void Print(const QString& text);
void PrintBytes(const QByteArray& bytes);
