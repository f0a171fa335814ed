#pragma once
// CSV as a spreadsheet reads it: quoted fields with doubled quotes inside, lines ending in CR LF.
// For the tests of everything that writes CSV (the station's record file, velmar-records, the
// line's view against it).
#include <QString>
#include <QStringList>

#include <vector>

// The rows of text; *whole is false when the text does not end with a whole line.
inline std::vector<QStringList> CsvRows(const QString& text, bool* whole = nullptr) {
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            row << field;
            field.clear();
            rows.push_back(row);
            row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    if (whole) *whole = field.isEmpty() && row.isEmpty() && !quoted;
    return rows;
}
