/*
 * Turns a list of texts into one UTF-8 line, quoting each field on its own before the commas go
 * in.
 */
#include "records/CsvLine.h"

QByteArray CsvField(const QString& text) {
    static const QString special = QStringLiteral(",\"\r\n");
    bool quote = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
    for (QChar c : text)
        quote = quote || special.contains(c);
    if (!quote) return text.toUtf8();
    QString doubled = text;
    // With the outer quotes added below, 5" tube comes out as "5"" tube".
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
