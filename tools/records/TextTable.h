#pragma once
// A table of the records tool as a terminal shows it (a heading line, columns two blanks apart,
// numbers on the right, every cell through Printable) or as CSV (one header line, one row per
// line, the same columns, through CsvLine so that no spreadsheet runs a cell as a formula).
#include <QByteArray>
#include <QString>

#include <vector>

struct TCell {
    TCell(const QString& text) : text(text), csv(text) {}
    TCell(const char* text) : TCell(QString::fromUtf8(text)) {}
    TCell(int number) : TCell(QString::number(number)) {}
    // A cell with nothing to say: "-" on a terminal, empty in CSV.
    static TCell None() { return Both(QStringLiteral("-"), QString()); }
    static TCell Both(const QString& text, const QString& csv) {
        TCell cell(text);
        cell.csv = csv;
        return cell;
    }
    QString text;
    QString csv;
};

struct TColumn {
    enum Align { Left, Right };
    TColumn(const QString& heading, Align align = Left, const QString& csvName = QString())
        : heading(heading), align(align), csvName(csvName) {}
    QString heading;
    Align align;
    QString csvName; // empty: the heading in lower case, blanks and dashes as '_'
};

class TTextTable {
  public:
    explicit TTextTable(std::vector<TColumn> columns) : columns(std::move(columns)) {}
    void Add(std::vector<TCell> cells) { rows.push_back(std::move(cells)); }
    size_t Rows() const { return rows.size(); }

    QString Text() const;
    QByteArray Csv() const;

  private:
    std::vector<TColumn> columns;
    std::vector<std::vector<TCell>> rows;
};

// A share as the tables show it, "66.7%"; TCell::None() when there is nothing to share.
TCell PercentCell(int part, int whole);
