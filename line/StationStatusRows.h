#pragma once
// The benches' state now as their stations last wrote it (station_status, one row per station
// id). No call of the records library reads it back, so the view reads it here.
#include "records/StationStatus.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

struct TStationStatusRow {
    TStationStatus status;
    QDateTime updatedUtc; // when the station last wrote it; invalid when the row holds no time
};

// Every bench's row, by station id; none on records older than the table.
std::optional<std::vector<TStationStatusRow>> ReadStationStatuses(QSqlDatabase& db, QString* error);
