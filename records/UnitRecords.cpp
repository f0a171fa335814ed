#include "records/UnitRecords.h"

#include "records/RecordSchema.h"
#include "records/SqlCalls.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
const QLatin1String RepairKind("repair");
const QLatin1String ScrapKind("scrap");

QString Utc(const QDateTime& when) {
    return when.toUTC().toString(Qt::ISODateWithMs);
}

bool HasUnitTables(QSqlDatabase& db) {
    return RecordSchemaVersionOf(db) >= TraceabilitySchemaVersion;
}

QString Missing(const char* what) {
    return QStringLiteral("give the %1").arg(QLatin1String(what));
}

QString NulIn(const std::initializer_list<const QString*>& texts) {
    for (const QString* text : texts)
        if (text->contains(QChar(u'\0')))
            return QStringLiteral("a text holds a NUL character, which no records database keeps");
    return {};
}

// Inserts one row, and its outbox row when queued, in one transaction; code is the database's
// error code of a failed statement.
StoreOutcome StoreRow(QSqlDatabase& db, const QString& insert, const QVariantList& values,
                      const QString& kind, const QString& id, bool queueForServer, QString* error,
                      QString* code = nullptr) {
    if (!db.transaction()) {
        *error = db.lastError().text().simplified();
        return StoreOutcome::Failed;
    }
    QSqlQuery query(db);
    query.prepare(insert);
    for (const QVariant& value : values)
        query.addBindValue(NotNull(value.toString()));
    const auto failed = [&] {
        if (db.isOpen()) db.rollback();
        return StoreOutcome::Failed;
    };
    if (!ExecQuery(query, error, code)) return failed();
    if (query.numRowsAffected() == 0) {
        db.rollback();
        return StoreOutcome::AlreadyStored;
    }
    if (queueForServer) {
        query.prepare(QStringLiteral("INSERT INTO record_outbox (kind, record_id, queued) VALUES (?, ?, ?)"));
        query.addBindValue(kind);
        query.addBindValue(id);
        query.addBindValue(Utc(QDateTime::currentDateTimeUtc()));
        if (!ExecQuery(query, error, code)) return failed();
    }
    if (!db.commit()) {
        *error = db.lastError().text().simplified();
        return failed();
    }
    return StoreOutcome::Stored;
}

StoreOutcome StoreRepairRow(QSqlDatabase& db, const TRepair& r, bool queue, QString* error, QString* code) {
    if (const QString nul = NulIn(
            {&r.id, &r.serialNumber, &r.failedRunId, &r.code, &r.parts, &r.technician, &r.note, &r.station});
        !nul.isEmpty()) {
        *error = QStringLiteral("Repair %1: %2.").arg(r.id, nul);
        if (code) *code = QStringLiteral("22021");
        return StoreOutcome::Failed;
    }
    return StoreRow(
        db,
        QStringLiteral("INSERT INTO repairs (repair_id, serial_number, failed_run_id, code, parts,"
                       " technician, note, station, at, at_utc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                       " ON CONFLICT (repair_id) DO NOTHING"),
        {r.id, r.serialNumber, r.failedRunId, r.code, r.parts, r.technician, r.note, r.station,
         RunTimeText(r.at), Utc(r.at)},
        RepairKind, r.id, queue, error, code);
}

StoreOutcome StoreScrapRow(QSqlDatabase& db, const TScrap& s, bool queue, QString* error, QString* code) {
    if (const QString nul = NulIn({&s.id, &s.serialNumber, &s.by, &s.reason, &s.station}); !nul.isEmpty()) {
        *error = QStringLiteral("Scrap %1: %2.").arg(s.id, nul);
        if (code) *code = QStringLiteral("22021");
        return StoreOutcome::Failed;
    }
    return StoreRow(
        db,
        QStringLiteral("INSERT INTO scraps (scrap_id, serial_number, by_name, reason, station, at,"
                       " at_utc) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (scrap_id) DO NOTHING"),
        {s.id, s.serialNumber, s.by, s.reason, s.station, RunTimeText(s.at), Utc(s.at)}, ScrapKind, s.id,
        queue, error, code);
}

TRepair RepairOf(const QSqlQuery& query) {
    TRepair r;
    r.id = query.value(0).toString();
    r.serialNumber = query.value(1).toString();
    r.failedRunId = query.value(2).toString();
    r.code = query.value(3).toString();
    r.parts = query.value(4).toString();
    r.technician = query.value(5).toString();
    r.note = query.value(6).toString();
    r.station = query.value(7).toString();
    r.at = RunTimeFromText(query.value(8).toString());
    return r;
}

const char* const RepairColumns =
    "repair_id, serial_number, failed_run_id, code, parts, technician, note, station, at";

std::optional<TRepair> LoadRepair(QSqlDatabase& db, const QString& id, QString* error) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT %1 FROM repairs WHERE repair_id = ?").arg(QLatin1String(RepairColumns)));
    query.addBindValue(id);
    if (!ExecQuery(query, error) || !query.next()) return std::nullopt;
    return RepairOf(query);
}

std::optional<TScrap> LoadScrap(QSqlDatabase& db, const QString& column, const QString& value,
                                QString* error) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT scrap_id, serial_number, by_name, reason, station, at FROM scraps WHERE "
                       "%1 = ? ORDER BY at_utc LIMIT 1")
            .arg(column));
    query.addBindValue(value);
    if (!ExecQuery(query, error) || !query.next()) return std::nullopt;
    return TScrap{query.value(0).toString(), query.value(1).toString(),
                  query.value(2).toString(), query.value(3).toString(),
                  query.value(4).toString(), RunTimeFromText(query.value(5).toString())};
}
} // namespace

QString RepairProblem(QSqlDatabase& db, const TRepair& repair) {
    if (repair.serialNumber.trimmed().isEmpty()) return Missing("serial number");
    if (repair.failedRunId.trimmed().isEmpty()) return Missing("failed run it mends");
    if (repair.code.trimmed().isEmpty()) return Missing("repair code");
    if (repair.technician.trimmed().isEmpty()) return Missing("technician's name");
    if (const QString nul = NulIn({&repair.serialNumber, &repair.failedRunId, &repair.code, &repair.parts,
                                   &repair.technician, &repair.note});
        !nul.isEmpty())
        return nul;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT serial_number, verdict FROM runs WHERE run_id = ?"));
    query.addBindValue(repair.failedRunId);
    QString error;
    if (!ExecQuery(query, &error)) return error;
    if (!query.next()) return QStringLiteral("no run %1 in these records").arg(repair.failedRunId);
    const QString serial = query.value(0).toString();
    const QString verdict = query.value(1).toString();
    query.finish();
    if (serial != repair.serialNumber)
        return QStringLiteral("run %1 is a run of unit %2, not of %3")
            .arg(repair.failedRunId, serial, repair.serialNumber);
    if (verdict != QLatin1String("FAIL"))
        return QStringLiteral("run %1 did not fail (its verdict is %2): a repair mends a failed run")
            .arg(repair.failedRunId, verdict);
    if (!HasUnitTables(db)) return QStringLiteral("these records are older than repairs (records version 4)");
    if (const std::optional<TScrap> scrap = ScrapOf(db, repair.serialNumber, &error))
        return QStringLiteral("unit %1 was scrapped on %2 by %3 (%4)")
            .arg(repair.serialNumber, RunTimeText(scrap->at), scrap->by, scrap->reason);
    return {};
}

QString ScrapProblem(QSqlDatabase& db, const TScrap& scrap) {
    if (scrap.serialNumber.trimmed().isEmpty()) return Missing("serial number");
    if (scrap.by.trimmed().isEmpty()) return Missing("name of who scraps it");
    if (scrap.reason.trimmed().isEmpty()) return Missing("reason");
    if (const QString nul = NulIn({&scrap.serialNumber, &scrap.by, &scrap.reason}); !nul.isEmpty())
        return nul;
    if (!HasUnitTables(db)) return QStringLiteral("these records are older than scraps (records version 4)");
    QString error;
    if (const std::optional<TScrap> earlier = ScrapOf(db, scrap.serialNumber, &error))
        return QStringLiteral("unit %1 was scrapped already, on %2 by %3")
            .arg(scrap.serialNumber, RunTimeText(earlier->at), earlier->by);
    return {};
}

StoreOutcome StoreRepair(QSqlDatabase& db, const TRepair& repair, bool queueForServer, QString* error) {
    return StoreRepairRow(db, repair, queueForServer, error, nullptr);
}

StoreOutcome StoreScrap(QSqlDatabase& db, const TScrap& scrap, bool queueForServer, QString* error) {
    return StoreScrapRow(db, scrap, queueForServer, error, nullptr);
}

std::optional<std::vector<TRepair>> ListRepairs(QSqlDatabase& db, const QString& serial, QString* error) {
    std::vector<TRepair> repairs;
    if (!HasUnitTables(db)) return repairs;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString order = QStringLiteral(" ORDER BY at_utc, ") + ByBytes(db, QStringLiteral("repair_id"));
    query.prepare(QStringLiteral("SELECT %1 FROM repairs").arg(QLatin1String(RepairColumns)) +
                  (serial.isEmpty() ? QString() : QStringLiteral(" WHERE serial_number = ?")) + order);
    if (!serial.isEmpty()) query.addBindValue(serial);
    if (!ExecQuery(query, error)) return std::nullopt;
    while (query.next())
        repairs.push_back(RepairOf(query));
    return repairs;
}

std::optional<TScrap> ScrapOf(QSqlDatabase& db, const QString& serial, QString* error) {
    if (!HasUnitTables(db)) return std::nullopt;
    return LoadScrap(db, QStringLiteral("serial_number"), serial, error);
}

bool AddReferenceUnit(QSqlDatabase& db, const QString& serial, const QString& by, QString* error) {
    if (serial.trimmed().isEmpty() || serial.contains(QChar(u'\0'))) {
        *error = QStringLiteral("give the reference unit's serial number");
        return false;
    }
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("INSERT INTO reference_units (serial_number, added_by, added_utc) VALUES (?, ?, ?)"
                       " ON CONFLICT (serial_number) DO NOTHING"));
    query.addBindValue(serial);
    query.addBindValue(NotNull(by));
    query.addBindValue(Utc(QDateTime::currentDateTimeUtc()));
    return ExecQuery(query, error);
}

bool RemoveReferenceUnit(QSqlDatabase& db, const QString& serial, QString* error) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM reference_units WHERE serial_number = ?"));
    query.addBindValue(serial);
    if (!ExecQuery(query, error)) return false;
    if (query.numRowsAffected() > 0) return true;
    *error = QStringLiteral("%1 is no reference unit").arg(serial);
    return false;
}

std::optional<std::vector<TReferenceUnit>> ReferenceUnits(QSqlDatabase& db, QString* error) {
    std::vector<TReferenceUnit> units;
    if (!HasUnitTables(db)) return units;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT serial_number, added_by, added_utc FROM reference_units ORDER BY ") +
                  (db.driverName() == QLatin1String("QSQLITE")
                       ? QStringLiteral("serial_number")
                       : QStringLiteral("serial_number COLLATE \"C\"")));
    if (!ExecQuery(query, error)) return std::nullopt;
    while (query.next())
        units.push_back({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    return units;
}

bool IsReferenceUnit(QSqlDatabase& db, const QString& serial) {
    if (!HasUnitTables(db)) return false;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT 1 FROM reference_units WHERE serial_number = ?"));
    query.addBindValue(serial);
    QString error;
    return ExecQuery(query, &error) && query.next();
}

TRecordsSent SendRecordOutbox(QSqlDatabase& bench, QSqlDatabase& server) {
    TRecordsSent sent;
    if (!HasUnitTables(bench)) return sent;
    struct TQueued {
        QString kind;
        QString id;
    };
    std::vector<TQueued> queued;
    {
        QSqlQuery query(bench);
        query.setForwardOnly(true);
        query.prepare(
            QStringLiteral("SELECT kind, record_id FROM record_outbox WHERE tries < ? ORDER BY queued, "
                           "kind, record_id"));
        query.addBindValue(MaxServerTries);
        if (!ExecQuery(query, &sent.error)) return sent;
        while (query.next())
            queued.push_back({query.value(0).toString(), query.value(1).toString()});
    }
    for (const TQueued& record : queued) {
        QString error;
        QString code;
        bool onBench = false;
        StoreOutcome outcome = StoreOutcome::Failed;
        if (record.kind == RepairKind) {
            if (const std::optional<TRepair> repair = LoadRepair(bench, record.id, &error)) {
                onBench = true;
                outcome = StoreRepairRow(server, *repair, false, &error, &code);
            }
        } else if (const std::optional<TScrap> scrap =
                       LoadScrap(bench, QStringLiteral("scrap_id"), record.id, &error)) {
            onBench = true;
            outcome = StoreScrapRow(server, *scrap, false, &error, &code);
        }
        // The server, the connection or the role: the rest waits for the next send.
        if (outcome == StoreOutcome::Failed && onBench && !RecordsOwnFault(code)) {
            sent.error =
                QStringLiteral("The line's server did not take %1 %2: %3").arg(record.kind, record.id, error);
            return sent;
        }
        QSqlQuery done(bench);
        if (outcome == StoreOutcome::Failed) {
            if (!onBench && error.isEmpty()) error = QStringLiteral("it is no longer in the bench's records");
            ++sent.refused;
            done.prepare(QStringLiteral(
                "UPDATE record_outbox SET tries = tries + 1, refused = ? WHERE kind = ? AND record_id = ?"));
            done.addBindValue(error.left(500));
        } else {
            ++(outcome == StoreOutcome::Stored ? sent.sent : sent.duplicate);
            done.prepare(QStringLiteral("DELETE FROM record_outbox WHERE kind = ? AND record_id = ?"));
        }
        done.addBindValue(record.kind);
        done.addBindValue(record.id);
        if (!ExecQuery(done, &sent.error)) return sent;
    }
    return sent;
}

int RecordOutboxWaiting(QSqlDatabase& bench) {
    if (!HasUnitTables(bench)) return 0;
    QSqlQuery query(bench);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM record_outbox WHERE tries < ?"));
    query.addBindValue(MaxServerTries);
    QString error;
    return ExecQuery(query, &error) && query.next() ? query.value(0).toInt() : 0;
}
