// Fields of any text through CsvLine, read back by a reader of comma-separated values as a
// spreadsheet reads them: the same number of fields, each the text written (after the single
// quote that keeps a formula from running), one line ended by CR LF, and no cell left unquoted
// that a spreadsheet would run. The input's fields are UTF-8 separated by 0xFF bytes.
#include "RecordsFuzzing.h"
#include "records/CsvLine.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {
struct TCell {
    QByteArray text;
    bool quoted = false;
};

// One line of CSV: quoted cells with doubled quotes inside, nothing after a closing quote but
// the next comma or the end, and no line break outside quotes. Nothing for a malformed line.
std::optional<std::vector<TCell>> ReadLine(const QByteArray& line) {
    if (!line.endsWith("\r\n")) return std::nullopt;
    const qsizetype end = line.size() - 2;
    std::vector<TCell> cells;
    qsizetype i = 0;
    while (true) {
        TCell cell;
        if (i < end && line[i] == '"') {
            cell.quoted = true;
            for (++i;; ++i) {
                if (i >= end) return std::nullopt;
                if (line[i] != '"') {
                    cell.text += line[i];
                } else if (i + 1 < end && line[i + 1] == '"') {
                    cell.text += '"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        } else {
            for (; i < end && line[i] != ','; ++i) {
                if (line[i] == '"' || line[i] == '\r' || line[i] == '\n') return std::nullopt;
                cell.text += line[i];
            }
        }
        cells.push_back(cell);
        if (i == end) return cells;
        if (line[i] != ',') return std::nullopt;
        ++i;
    }
}

bool IsNumber(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    return number.match(text).hasMatch();
}

bool RunsAsFormula(const QString& text) {
    return !text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front()) && !IsNumber(text);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QStringList fields;
    for (const QByteArray& part :
         QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
             .split('\xff'))
        fields << QString::fromUtf8(part);

    const QByteArray line = CsvLine(fields);
    const std::optional<std::vector<TCell>> cells = ReadLine(line);
    CHECK(cells.has_value());
    CHECK(cells->size() == static_cast<size_t>(fields.size()));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString& field = fields[i];
        const TCell& cell = (*cells)[static_cast<size_t>(i)];
        const QByteArray written = field.toUtf8();
        if (RunsAsFormula(field)) {
            CHECK(cell.quoted);
            CHECK(cell.text == "'" + written);
        } else {
            CHECK(cell.text == written);
        }
        // A cell unquoted is read with its blanks kept only when it has none at its ends.
        if (!cell.quoted && !cell.text.isEmpty()) CHECK(!field.front().isSpace() && !field.back().isSpace());
        CHECK(CsvField(field) + "\r\n" == CsvLine({field}));
    }
    return 0;
}
