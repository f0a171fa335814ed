/*
 * Turns texts into a CSV line: each field is tested for a formula start, then for characters that
 * need quotes, and only then escaped and encoded as UTF-8.
 */
#include "records/CsvLine.h"

#include <QRegularExpression>

namespace {
bool IsNumber(const QString& text) {
    // Anchored at both ends: -3 matches, but -3+2 does not and so counts as a formula.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    return number.match(text).hasMatch();
}

bool RunsAsFormula(const QString& text) {
    static const QString starts = QStringLiteral("=+-@\t\r");
    return !text.isEmpty() && starts.contains(text.front()) && !IsNumber(text);
}
} // namespace

QByteArray CsvField(const QString& text) {
    static const QString special = QStringLiteral(",\"\r\n");
    const bool formula = RunsAsFormula(text);
    // The emptiness test must come before front() and back(), which need a character.
    bool quote = formula || (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    for (QChar c : text)
        quote = quote || special.contains(c);
    if (!quote) return text.toUtf8();
    QString doubled = formula ? QLatin1Char('\'') + text : text;
    // For example, =A"1 becomes "'=A""1".
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + doubled.toUtf8() + '"';
}

QByteArray CsvLine(const QStringList& fields) {
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        line += CsvField(fields[i]);
    }
    return line + "\r\n";
}
