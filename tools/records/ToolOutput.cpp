/*
 * Fail leaves a command by exception, and output reaches stdout through PrintBytes, text as UTF-8.
 * Print escapes nothing itself, so stored text must have gone through Printable before.
 */
#include "ToolOutput.h"

#include <cstdio>

void Fail(const QString& message) {
    throw TToolFailure{message};
}

QString Printable(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool bidi = (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069) || u == 0x200e ||
                          u == 0x200f || u == 0x061c;
        // Line feed, carriage return and tab are tested ahead of the general control branch, which
        // would otherwise write a line feed as \x0a.
        if (u == '\n')
            out += QStringLiteral("\\n");
        else if (u == '\r')
            out += QStringLiteral("\\r");
        else if (u == '\t')
            out += QStringLiteral("\\t");
        else if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            out += QStringLiteral("\\x%1").arg(static_cast<int>(u), 2, 16, QLatin1Char('0'));
        else if (bidi || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u%1").arg(static_cast<int>(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

void PrintBytes(const QByteArray& bytes) {
    // The length is passed along, so a zero byte inside does not end the output.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

void Print(const QString& text) {
    PrintBytes(text.toUtf8());
}
