/*
 * Lays out one set of cells in two ways: aligned columns for reading, with each cell made
 * Printable, and CSV from the cells' own csv text. Cells belong to columns by position alone, so
 * both outputs depend on rows being added in heading order.
 */
#include "TextTable.h"

#include "ToolOutput.h"
#include "records/CsvLine.h"
#include "records/UnitYield.h"

#include <QStringList>

#include <algorithm>

namespace {
// Without a csvName the heading serves: "FAILED RUN" becomes "failed_run".
QString CsvName(const TColumn& column) {
    if (!column.csvName.isEmpty()) return column.csvName;
    QString name = column.heading.toLower();
    name.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char('-'), QLatin1Char('_'));
    return name;
}
} // namespace

// Works in two passes, because a column's width is known only after the heading and every row have
// been turned into printable text.
QString TTextTable::Text() const {
    std::vector<QStringList> lines;
    QStringList heading;
    for (const TColumn& column : columns)
        heading << column.heading;
    lines.push_back(heading);
    for (const std::vector<TCell>& row : rows) {
        QStringList line;
        for (const TCell& cell : row)
            line << Printable(cell.text);
        lines.push_back(line);
    }
    std::vector<qsizetype> widths(columns.size(), 0);
    for (const QStringList& line : lines)
        for (qsizetype i = 0; i < line.size() && i < static_cast<qsizetype>(widths.size()); ++i)
            widths[i] = std::max(widths[i], line[i].size());
    QString out;
    for (const QStringList& line : lines) {
        QString text;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const bool last = i + 1 == line.size();
            // A cell beyond the last column gets width 0 and is printed unaligned.
            const qsizetype width = i < static_cast<qsizetype>(widths.size()) ? widths[i] : 0;
            const bool right =
                i < static_cast<qsizetype>(columns.size()) && columns[i].align == TColumn::Right;
            text += right ? line[i].rightJustified(width) : last ? line[i] : line[i].leftJustified(width);
            if (!last) text += QStringLiteral("  ");
        }
        // Empty cells at the end of a row would otherwise leave padding and separators behind.
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        out += text + QLatin1Char('\n');
    }
    return out;
}

QByteArray TTextTable::Csv() const {
    QStringList header;
    for (const TColumn& column : columns)
        header << CsvName(column);
    QByteArray out = CsvLine(header);
    for (const std::vector<TCell>& row : rows) {
        QStringList cells;
        for (const TCell& cell : row)
            cells << cell.csv;
        // A short row is filled with empty fields, so that no record has fewer fields than the
        // header.
        while (cells.size() < header.size())
            cells << QString();
        out += CsvLine(cells);
    }
    return out;
}

// A share of 98.76 is shown as "98.8%". When SharePercent gives no value, the cell is None instead
// of a made-up 0%.
TCell PercentCell(int part, int whole) {
    const std::optional<double> share = SharePercent(part, whole);
    if (!share) return TCell::None();
    return TCell(QStringLiteral("%1%").arg(*share, 0, 'f', 1));
}
