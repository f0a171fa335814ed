/*
 * Reads the whole station_status table in one forward pass and turns each record into a
 * TStationStatusRow, keeping an empty result apart from a failed read: the first is an empty
 * vector, the second is nullopt with the database's text in error.
 */
#include "line/StationStatusRows.h"

#include "records/RecordSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

std::optional<std::vector<TStationStatusRow>> ReadStationStatuses(QSqlDatabase& db, QString* error) {
    std::vector<TStationStatusRow> rows;
    // Older records have no such table and the query would fail on them, so they give an empty
    // list and no error.
    if (RecordSchemaVersionOf(db) < TraceabilitySchemaVersion) return rows;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // COLLATE "C" makes the server compare by byte value whatever its locale, as SQLite does by
    // default, so both kinds of records list the stations in the same order.
    const QString order = db.driverName() == QLatin1String("QSQLITE")
                              ? QStringLiteral("station")
                              : QStringLiteral("station COLLATE \"C\"");
    if (!query.exec(
            QStringLiteral("SELECT station, station_version, model, serial_number, run_id, steps_passed,"
                           " steps_failed, steps_total, link_state, verdict, saved, updated_utc"
                           " FROM station_status ORDER BY ") +
            order)) {
        *error = query.lastError().text().simplified();
        return std::nullopt;
    }
    while (query.next()) {
        TStationStatusRow row;
        TStationStatus& s = row.status;
        s.station = query.value(0).toString();
        s.stationVersion = query.value(1).toString();
        s.model = query.value(2).toString();
        s.serialNumber = query.value(3).toString();
        s.runId = query.value(4).toString();
        s.stepsPassed = query.value(5).toInt();
        s.stepsFailed = query.value(6).toInt();
        s.stepsTotal = query.value(7).toInt();
        s.linkState = query.value(8).toString();
        s.verdict = query.value(9).toString();
        s.saved = query.value(10).toInt() != 0;
        row.updatedUtc = QDateTime::fromString(query.value(11).toString(), Qt::ISODateWithMs);
        // Relabels the time as UTC without moving the clock: a text with no offset parses as local
        // time, and 12:00 must stay 12:00.
        row.updatedUtc.setTimeZone(QTimeZone::utc());
        rows.push_back(std::move(row));
    }
    // next() returns false both at the end and on a failure halfway; without this test a cut list
    // would pass for a complete one.
    if (query.lastError().type() != QSqlError::NoError) {
        *error = query.lastError().text().simplified();
        return std::nullopt;
    }
    return rows;
}
