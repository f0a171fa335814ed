/*
 * Finds the run or unit a text names by trying an exact run id, then a prefix, then a serial
 * number. The queries go through Column, which ends in Fail on a database error, so an empty list
 * means that no row matched. Sorting goes through ByBytes to give the same order on both
 * databases. Fail must not return: NamedRuns ends in it without a return value.
 */
#include "RunLookup.h"

#include "ToolOutput.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// Limits only the ids quoted in the error for a shared prefix; the number of runs given there is
// the full count.
constexpr int PrefixesShown = 3;

// SQLite compares text by bytes unless told otherwise, while the server's database may sort by its
// locale; the "C" collation brings it to byte order. The column is pasted into the SQL, so pass
// only names written in the code.
QString ByBytes(const QSqlDatabase& db, const QString& column) {
    return db.driverName() == QLatin1String("QSQLITE") ? column : column + QStringLiteral(" COLLATE \"C\"");
}

// The first column of every row, or the database's error as the tool's failure.
QStringList Column(QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    // The values are bound to the question marks in order, so text from the command line does not
    // become part of the SQL.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) Fail(query.lastError().text());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) Fail(query.lastError().text());
    QStringList column;
    while (query.next())
        column << query.value(0).toString();
    // next() returns false at the end of the rows and also on an error. Without this check a read
    // that broke off would pass for a complete, shorter list.
    if (query.lastError().type() != QSqlError::NoError) Fail(query.lastError().text());
    return column;
}

// Oldest first, with the run id deciding between equal start times. ShowCommand takes the last
// entry as the latest run, so the order must stay.
QStringList RunsOfSerial(QSqlDatabase& db, const QString& serial) {
    return Column(db,
                  QStringLiteral("SELECT run_id FROM runs WHERE serial_number = ? ORDER BY ") +
                      ByBytes(db, QStringLiteral("started_utc")) + QStringLiteral(", ") +
                      ByBytes(db, QStringLiteral("run_id")),
                  {serial});
}

// The serial number of the run, in a list of one; empty when there is no such run.
QStringList SerialOfRun(QSqlDatabase& db, const QString& runId) {
    return Column(db, QStringLiteral("SELECT serial_number FROM runs WHERE run_id = ?"), {runId});
}
} // namespace

TNamedRuns NamedRuns(QSqlDatabase& db, const QString& text, bool serialToo, bool unitRuns) {
    TNamedRuns named;
    const auto ofRun = [&](const QString& runId) {
        named.runId = runId;
        named.serial = SerialOfRun(db, runId).value(0);
        if (unitRuns) named.runs = RunsOfSerial(db, named.serial);
        return named;
    };
    // An exact id goes first, so that an id which is also the start of longer ones can still be
    // named.
    if (!SerialOfRun(db, text).isEmpty()) return ofRun(text);

    // substr counts characters on both databases; the length goes in as a number of ours.
    const qsizetype length = text.toUcs4().size();
    int sharing = 0;
    QStringList first;
    if (length >= ShortestRunPrefix) {
        const QString where = QStringLiteral(" FROM runs WHERE substr(run_id, 1, %1) = ?").arg(length);
        // Counting apart from fetching keeps the list short: with 7 matches the error says 7 but
        // quotes 3 ids and " ...".
        sharing = Column(db, QStringLiteral("SELECT COUNT(*)") + where, {text}).value(0).toInt();
        if (sharing > 0)
            first = Column(db,
                           QStringLiteral("SELECT run_id") + where + QStringLiteral(" ORDER BY ") +
                               ByBytes(db, QStringLiteral("run_id")) +
                               QStringLiteral(" LIMIT %1").arg(PrefixesShown),
                           {text});
        if (sharing == 1) return ofRun(first.value(0));
    }
    // Reached also when several runs share the prefix, so a matching serial wins over an ambiguous
    // prefix. Here runs is filled whatever unitRuns says, and runId stays empty, which tells the
    // caller that a serial matched.
    if (serialToo) {
        named.runs = RunsOfSerial(db, text);
        if (!named.runs.isEmpty()) {
            named.serial = text;
            return named;
        }
    }
    if (sharing > 1)
        Fail(QStringLiteral("%1 runs have ids that start with %2 (%3%4): give more of the id")
                 .arg(sharing)
                 .arg(text, first.join(QStringLiteral(", ")),
                      sharing > PrefixesShown ? QStringLiteral(" ...") : QString()));
    const QString what = serialToo ? QStringLiteral("run id, run id prefix or serial number")
                                   : QStringLiteral("run id or run id prefix");
    // Text this short was not tried as a prefix, so the error names the minimum length.
    if (length < ShortestRunPrefix)
        Fail(QStringLiteral("no run %1 (a %2; a prefix has at least %3 characters)")
                 .arg(text, what)
                 .arg(ShortestRunPrefix));
    Fail(QStringLiteral("no run %1 (no %2 in these records)").arg(text, what));
}
