#include "records/RecordStore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// Qt binds a null string as NULL; the columns hold empty text instead.
QString NotNull(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

QString Text(const QDateTime& when) {
    return NotNull(RunTimeText(when));
}

bool Exec(QSqlQuery& query, QString* error) {
    if (query.exec()) return true;
    *error = query.lastError().text().simplified();
    return false;
}

StoreOutcome Fail(QSqlDatabase& db, QString* error, const QString& why) {
    *error = why;
    db.rollback();
    return StoreOutcome::Failed;
}
} // namespace

StoreOutcome StoreRun(QSqlDatabase& db, const TRun& run, bool queueForServer, QString* error,
                      const std::function<void()>& beforeCommit) {
    if (!db.transaction()) {
        *error = db.lastError().text().simplified();
        return StoreOutcome::Failed;
    }
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "INSERT INTO runs (run_id, serial_number, model, unit_version, operator, station, station_version,"
        " started, ended, started_utc, day, verdict) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (run_id) DO NOTHING"));
    const QVariantList values = {run.id,
                                 run.serialNumber,
                                 run.model,
                                 run.unitVersion,
                                 run.operatorName,
                                 run.station,
                                 run.stationVersion,
                                 Text(run.started),
                                 Text(run.ended),
                                 run.started.toUTC().toString(Qt::ISODateWithMs),
                                 run.started.date().toString(Qt::ISODate),
                                 QString::fromLatin1(VerdictName(VerdictOf(run)))};
    for (const QVariant& value : values)
        query.addBindValue(NotNull(value.toString()));
    QString why;
    if (!Exec(query, &why)) return Fail(db, error, why);
    if (query.numRowsAffected() == 0) {
        db.rollback();
        return StoreOutcome::AlreadyStored;
    }

    query.prepare(QStringLiteral(
        "INSERT INTO steps (run_id, position, name, kind, result, detail, at) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    for (size_t i = 0; i < run.steps.size(); ++i) {
        const TRunStep& step = run.steps[i];
        query.addBindValue(run.id);
        query.addBindValue(static_cast<int>(i));
        query.addBindValue(NotNull(step.name));
        query.addBindValue(QString::fromLatin1(StepKindName(step.kind)));
        query.addBindValue(QString::fromLatin1(StepResultName(step.result)));
        query.addBindValue(NotNull(step.detail));
        query.addBindValue(Text(step.at));
        if (!Exec(query, &why)) return Fail(db, error, why);
    }
    query.prepare(QStringLiteral("INSERT INTO run_counters (run_id, name, value) VALUES (?, ?, ?)"));
    for (const TRunCounter& counter : run.counters) {
        query.addBindValue(run.id);
        query.addBindValue(counter.name);
        query.addBindValue(static_cast<qlonglong>(counter.value));
        if (!Exec(query, &why)) return Fail(db, error, why);
    }
    if (queueForServer) {
        query.prepare(QStringLiteral("INSERT INTO outbox (run_id, queued) VALUES (?, ?)"));
        query.addBindValue(run.id);
        query.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        if (!Exec(query, &why)) return Fail(db, error, why);
    }
    if (beforeCommit) beforeCommit();
    if (!db.commit()) return Fail(db, error, db.lastError().text().simplified());
    return StoreOutcome::Stored;
}

std::optional<TRun> LoadRun(QSqlDatabase& db, const QString& runId, QString* error) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT serial_number, model, unit_version, operator, station, station_version,"
                       " started, ended FROM runs WHERE run_id = ?"));
    query.addBindValue(runId);
    if (!Exec(query, error)) return std::nullopt;
    if (!query.next()) {
        *error = QStringLiteral("no run %1").arg(runId);
        return std::nullopt;
    }
    TRun run;
    run.id = runId;
    run.serialNumber = query.value(0).toString();
    run.model = query.value(1).toString();
    run.unitVersion = query.value(2).toString();
    run.operatorName = query.value(3).toString();
    run.station = query.value(4).toString();
    run.stationVersion = query.value(5).toString();
    run.started = RunTimeFromText(query.value(6).toString());
    run.ended = RunTimeFromText(query.value(7).toString());

    query.prepare(QStringLiteral(
        "SELECT name, kind, result, detail, at FROM steps WHERE run_id = ? ORDER BY position"));
    query.addBindValue(runId);
    if (!Exec(query, error)) return std::nullopt;
    while (query.next()) {
        TRunStep step;
        step.name = query.value(0).toString();
        StepKindFromName(query.value(1).toString(), &step.kind);
        StepResultFromName(query.value(2).toString(), &step.result);
        step.detail = query.value(3).toString();
        step.at = RunTimeFromText(query.value(4).toString());
        run.steps.push_back(step);
    }
    query.prepare(QStringLiteral("SELECT name, value FROM run_counters WHERE run_id = ? ORDER BY name"));
    query.addBindValue(runId);
    if (!Exec(query, error)) return std::nullopt;
    while (query.next())
        run.counters.push_back({query.value(0).toString(), query.value(1).toLongLong()});
    return run;
}

QStringList PendingRunIds(QSqlDatabase& db) {
    QStringList ids;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("SELECT run_id FROM outbox ORDER BY queued, run_id")))
        while (query.next())
            ids << query.value(0).toString();
    return ids;
}

std::optional<std::vector<TRun>> PendingRuns(QSqlDatabase& bench, QString* error) {
    std::vector<TRun> runs;
    for (const QString& id : PendingRunIds(bench)) {
        std::optional<TRun> run = LoadRun(bench, id, error);
        if (!run) return std::nullopt;
        runs.push_back(std::move(*run));
    }
    return runs;
}

TServerReply StoreOnServer(QSqlDatabase& server, const std::vector<TRun>& runs,
                           const std::function<void()>& beforeCommit) {
    TServerReply reply;
    reply.result.pending = static_cast<int>(runs.size());
    for (const TRun& run : runs) {
        QString error;
        const StoreOutcome outcome = StoreRun(server, run, false, &error, beforeCommit);
        if (outcome == StoreOutcome::Failed) {
            reply.result.error =
                QStringLiteral("The line's server did not take run %1: %2").arg(run.id, error);
            break;
        }
        ++(outcome == StoreOutcome::Stored ? reply.result.sent : reply.result.duplicate);
        --reply.result.pending;
        reply.confirmed << run.id;
    }
    return reply;
}

QString TakeConfirmed(QSqlDatabase& bench, const TServerReply& reply) {
    QString firstError;
    for (const QString& id : reply.confirmed) {
        QSqlQuery done(bench);
        done.prepare(QStringLiteral("DELETE FROM outbox WHERE run_id = ?"));
        done.addBindValue(id);
        QString error;
        if (!Exec(done, &error) && firstError.isEmpty()) firstError = error;
    }
    return firstError;
}
