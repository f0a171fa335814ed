/*
 * Writes test runs to a records database and reads them back, and works the bench's outbox of runs
 * waiting for the server. StoreRun and StoreOnServer share one path, StoreRunOn, which checks the
 * run's texts and then writes its rows in one transaction. For a send, PendingRunBatch reads runs
 * from the bench, StoreOnServer stores them on the server, and TakeConfirmed then deletes or marks
 * their outbox rows. That order matters: a run leaves the outbox after the server has it, so an
 * interruption in between leads to a repeat, which the run id's conflict rule turns into
 * AlreadyStored.
 */
#include "records/RecordStore.h"

#include "records/RecordSchema.h"
#include "records/SqlCalls.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
QString Text(const QDateTime& when) {
    return NotNull(RunTimeText(when));
}

bool Exec(QSqlQuery& query, QString* error, QString* code = nullptr) {
    return ExecQuery(query, error, code);
}

// Callers pass the database's error text as an argument, so it is read before the rollback here
// can replace it. Call it once a transaction is open; a failed db.transaction() returns without
// it.
StoreOutcome Fail(QSqlDatabase& db, QString* error, const QString& why) {
    *error = why;
    if (db.isOpen()) db.rollback(); // a lost connection has nothing to roll back
    return StoreOutcome::Failed;
}

// The run's rows in one transaction; code is the database's error code of a failed statement.
StoreOutcome StoreRunBody(QSqlDatabase& db, const TRun& run, bool queueForServer, QString* error,
                          const std::function<void()>& beforeCommit, QString* code) {
    if (!db.transaction()) {
        *error = db.lastError().text().simplified();
        return StoreOutcome::Failed;
    }
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "INSERT INTO runs (run_id, serial_number, model, unit_version, operator, station, station_version,"
        " started, ended, started_utc, day, verdict) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (run_id) DO NOTHING"));
    // The values stand in the order of the INSERT's column list, so a new column needs its place
    // in both. The start is kept three ways: as RunTimeText gives it, in UTC, and as the day in
    // the start's own time zone. A run started at 00:30 in a UTC+2 zone has that day in day, while
    // started_utc reads 22:30 of the day before. The verdict is worked out here from the run;
    // LoadRun does not read it back.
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
    // Qt binds a null QString as SQL NULL, so a text that was never set goes through NotNull
    // first.
    for (const QVariant& value : values)
        query.addBindValue(NotNull(value.toString()));
    QString why;
    if (!Exec(query, &why, code)) return Fail(db, error, why);
    // No row affected means the run id is there already. The stored run stays as it is, even if
    // this one differs, and the return comes before the steps, the outbox row and beforeCommit, so
    // a repeat is not queued again.
    if (query.numRowsAffected() == 0) {
        db.rollback();
        return StoreOutcome::AlreadyStored;
    }

    query.prepare(QStringLiteral(
        "INSERT INTO steps (run_id, position, name, kind, result, detail, at) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    // The index is stored as position, from 0, because rows have no order of their own; LoadRun
    // sorts by it. The statement is prepared once, and after each exec the binding starts again at
    // the first placeholder.
    for (size_t i = 0; i < run.steps.size(); ++i) {
        const TRunStep& step = run.steps[i];
        query.addBindValue(run.id);
        query.addBindValue(static_cast<int>(i));
        query.addBindValue(NotNull(step.name));
        query.addBindValue(QString::fromLatin1(StepKindName(step.kind)));
        query.addBindValue(QString::fromLatin1(StepResultName(step.result)));
        query.addBindValue(NotNull(step.detail));
        query.addBindValue(Text(step.at));
        if (!Exec(query, &why, code)) return Fail(db, error, why);
    }
    // No position is kept for counters: LoadRun returns them by name, so a run stored with
    // counters b, a comes back with a, b.
    query.prepare(QStringLiteral("INSERT INTO run_counters (run_id, name, value) VALUES (?, ?, ?)"));
    for (const TRunCounter& counter : run.counters) {
        query.addBindValue(run.id);
        query.addBindValue(counter.name);
        query.addBindValue(static_cast<qlonglong>(counter.value));
        if (!Exec(query, &why, code)) return Fail(db, error, why);
    }
    // An empty context writes no row, and LoadRun then leaves the context at its defaults. Such a
    // run also never touches run_context, a table that older databases do not have.
    if (!run.context.Empty()) {
        query.prepare(
            QStringLiteral("INSERT INTO run_context (run_id, repair_id, reference_unit, override_by,"
                           " override_reason, unit_status) VALUES (?, ?, ?, ?, ?, ?)"));
        query.addBindValue(run.id);
        query.addBindValue(NotNull(run.context.repairId));
        query.addBindValue(run.context.referenceUnit ? 1 : 0);
        query.addBindValue(NotNull(run.context.overrideBy));
        query.addBindValue(NotNull(run.context.overrideReason));
        query.addBindValue(NotNull(run.context.unitStatus));
        if (!Exec(query, &why, code)) return Fail(db, error, why);
    }
    // Being in the same transaction, the outbox row and the run are kept or lost together. The
    // time is UTC in a fixed-width form, so sorting it as text sorts it by time.
    if (queueForServer) {
        query.prepare(QStringLiteral("INSERT INTO outbox (run_id, queued) VALUES (?, ?)"));
        query.addBindValue(run.id);
        query.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        if (!Exec(query, &why, code)) return Fail(db, error, why);
    }
    if (beforeCommit) beforeCommit();
    if (!db.commit()) return Fail(db, error, db.lastError().text().simplified());
    return StoreOutcome::Stored;
}

// StoreRun, telling in *runsFault whether a failure is the run's own (RunsOwnFault, or a
// RunTextProblem).
StoreOutcome StoreRunOn(QSqlDatabase& db, const TRun& run, bool queueForServer, QString* error,
                        const std::function<void()>& beforeCommit, bool* runsFault) {
    *runsFault = false;
    // This runs before the transaction opens, so a refused run needs no rollback. The fault is the
    // run's own, which lets StoreOnServer go on to the next run.
    if (const QString problem = RunTextProblem(run); !problem.isEmpty()) {
        *runsFault = true;
        *error = problem;
        return StoreOutcome::Failed;
    }
    QString code;
    const StoreOutcome outcome = StoreRunBody(db, run, queueForServer, error, beforeCommit, &code);
    *runsFault = outcome == StoreOutcome::Failed && RecordsOwnFault(code);
    return outcome;
}
} // namespace

// Names one field even when several hold a NUL: the run's own fields come before its steps, then
// the counters, then the context, since the later loops leave a field already found alone.
QString RunTextProblem(const TRun& run) {
    const QChar nul(u'\0');
    const auto holds = [&](const QString& text) { return text.contains(nul); };
    QString field;
    const std::pair<const char*, const QString*> fields[] = {
        {"serial number", &run.serialNumber},
        {"operator name", &run.operatorName},
        {"model", &run.model},
        {"unit version", &run.unitVersion},
        {"station", &run.station},
        {"station version", &run.stationVersion},
    };
    for (const auto& [name, text] : fields)
        if (holds(*text)) field = QStringLiteral("its %1").arg(QLatin1String(name));
    // The step's name is quoted with its NUL written out as \0, so the message itself carries
    // none: A, NUL, B reads A\0B.
    for (const TRunStep& step : run.steps)
        if (field.isEmpty() && (holds(step.name) || holds(step.detail)))
            field = QStringLiteral("the %1 of its step \"%2\"")
                        .arg(holds(step.name) ? QStringLiteral("name") : QStringLiteral("detail"),
                             QString(step.name).replace(nul, QStringLiteral("\\0")));
    for (const TRunCounter& counter : run.counters)
        if (field.isEmpty() && holds(counter.name)) field = QStringLiteral("the name of a counter");
    const std::pair<const char*, const QString*> context[] = {
        {"override's name", &run.context.overrideBy},
        {"override's reason", &run.context.overrideReason},
        {"repair id", &run.context.repairId},
        {"unit status", &run.context.unitStatus}};
    for (const auto& [name, text] : context)
        if (field.isEmpty() && holds(*text)) field = QStringLiteral("its %1").arg(QLatin1String(name));
    if (field.isEmpty()) return {};
    // Both texts go in with one arg call, so a "%2" inside the run id is not taken for a
    // placeholder.
    return QStringLiteral("Run %1 holds a NUL character in %2, which no records database keeps.")
        .arg(run.id, field);
}

StoreOutcome StoreRun(QSqlDatabase& db, const TRun& run, bool queueForServer, QString* error,
                      const std::function<void()>& beforeCommit) {
    bool runsFault = false;
    return StoreRunOn(db, run, queueForServer, error, beforeCommit, &runsFault);
}

// Builds the run from four queries, one per table, on one reused statement. It opens no
// transaction of its own. An unknown id is a failure with a message, not an empty run.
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
    query.prepare(QStringLiteral("SELECT repair_id, reference_unit, override_by, override_reason, unit_status"
                                 " FROM run_context WHERE run_id = ?"));
    query.addBindValue(runId);
    if (!Exec(query, error)) {
        // A database from before run contexts were kept holds none.
        if (RecordSchemaVersionOf(db) >= TraceabilitySchemaVersion) return std::nullopt;
        // The failed query has left its text in *error; it is cleared because the run is returned
        // as a success, without a context.
        error->clear();
        return run;
    }
    if (query.next())
        run.context = {query.value(0).toString(), query.value(1).toInt() != 0, query.value(2).toString(),
                       query.value(3).toString(), query.value(4).toString()};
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

// One run that cannot be loaded fails the whole call, so the caller gets no partial list.
std::optional<std::vector<TRun>> PendingRuns(QSqlDatabase& bench, QString* error) {
    std::vector<TRun> runs;
    for (const QString& id : PendingRunIds(bench)) {
        std::optional<TRun> run = LoadRun(bench, id, error);
        if (!run) return std::nullopt;
        runs.push_back(std::move(*run));
    }
    return runs;
}

int OutboxSize(QSqlDatabase& db) {
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM outbox")) && query.next() ? query.value(0).toInt()
                                                                                     : 0;
}

// Pages by the last row seen rather than by an offset, so rows deleted between batches do not
// shift the next one. With limit 2 and runs a, b, c all queued at time t, the first batch is a, b
// and the cursor (t, b); the next finds c through the run_id half of the condition. A refused run
// stays in the outbox but lies behind the cursor, so it is not met again in the same pass.
std::optional<std::vector<TRun>> PendingRunBatch(QSqlDatabase& bench, int limit, TOutboxCursor* cursor,
                                                 QString* error) {
    QSqlQuery query(bench);
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT run_id, queued FROM outbox WHERE tries < ? AND (queued > ? OR (queued = ? "
                       "AND run_id > ?)) ORDER BY queued, run_id LIMIT ?"));
    query.addBindValue(MaxServerTries);
    // A new cursor holds null strings. Bound as SQL NULL they would make the comparisons select
    // nothing, hence NotNull.
    query.addBindValue(NotNull(cursor->queued));
    query.addBindValue(NotNull(cursor->queued));
    query.addBindValue(NotNull(cursor->runId));
    query.addBindValue(limit);
    if (!Exec(query, error)) return std::nullopt;
    QStringList ids;
    while (query.next()) {
        ids << query.value(0).toString();
        cursor->queued = query.value(1).toString();
        cursor->runId = ids.last();
    }
    // The ids are collected first and this statement released before LoadRun runs its own on the
    // same connection. The cursor has moved by now, even if a load below fails.
    query.finish();
    std::vector<TRun> runs;
    for (const QString& id : ids) {
        std::optional<TRun> run = LoadRun(bench, id, error);
        if (!run) return std::nullopt;
        runs.push_back(std::move(*run));
    }
    return runs;
}

namespace {
// Both listings of the outbox come through here. The LEFT JOIN keeps an outbox row whose run is
// not in runs, with an empty serial number. Where the try columns are not read, 0 and NULL stand
// in for them, so the result's columns keep their places.
std::optional<std::vector<TOutboxRun>> ReadOutbox(QSqlDatabase& bench, bool refusedOnly, QString* error) {
    // A file only read may be older than the try count (OldestReadableSchemaVersion).
    const bool counted = refusedOnly || RecordSchemaVersionOf(bench) >= 3;
    QSqlQuery query(bench);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT o.run_id, r.serial_number, o.queued, %1 FROM outbox o LEFT JOIN "
                                   "runs r ON r.run_id = o.run_id%2 ORDER BY o.queued, o.run_id")
                        .arg(counted ? QStringLiteral("o.tries, o.refused") : QStringLiteral("0, NULL"),
                             refusedOnly ? QStringLiteral(" WHERE o.refused IS NOT NULL") : QString()))) {
        *error = query.lastError().text().simplified();
        return std::nullopt;
    }
    std::vector<TOutboxRun> runs;
    while (query.next())
        runs.push_back({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                        query.value(3).toInt(), query.value(4).toString()});
    return runs;
}
} // namespace

// The error text is dropped: a failed read gives an empty list, as does an outbox with no
// refusals.
std::vector<TOutboxRun> RefusedOutboxRuns(QSqlDatabase& bench) {
    QString error;
    return ReadOutbox(bench, true, &error).value_or(std::vector<TOutboxRun>{});
}

std::optional<std::vector<TOutboxRun>> OutboxRuns(QSqlDatabase& bench, QString* error) {
    return ReadOutbox(bench, false, error);
}

TServerReply StoreOnServer(QSqlDatabase& server, const std::vector<TRun>& runs,
                           const std::function<void()>& beforeCommit) {
    TServerReply reply;
    // Starts at all the runs and drops by one for each confirmed. Of five runs, one stored, one a
    // duplicate, one refused and then a lost connection give sent 1, duplicate 1, refused 1 and
    // pending 3: the refused run and the two not taken.
    reply.result.pending = static_cast<int>(runs.size());
    for (const TRun& run : runs) {
        QString error;
        bool runsFault = false;
        const StoreOutcome outcome = StoreRunOn(server, run, false, &error, beforeCommit, &runsFault);
        if (outcome == StoreOutcome::Failed && runsFault) {
            reply.refused.push_back({run.id, error});
            ++reply.result.refused;
            continue;
        }
        if (outcome == StoreOutcome::Failed) {
            reply.result.error =
                QStringLiteral("The line's server did not take run %1: %2").arg(run.id, error);
            break;
        }
        // A duplicate is confirmed like a stored run, because the server holds it either way and
        // the bench can let it go.
        ++(outcome == StoreOutcome::Stored ? reply.result.sent : reply.result.duplicate);
        --reply.result.pending;
        reply.confirmed << run.id;
    }
    return reply;
}

QString TakeConfirmed(QSqlDatabase& bench, const TServerReply& reply, int* taken) {
    if (taken) *taken = 0;
    if (reply.confirmed.isEmpty() && reply.refused.empty()) return {};
    // One transaction: one write to the disk for a batch, and a save waits for none of it.
    if (!bench.transaction()) return bench.lastError().text().simplified();
    QString error;
    int rows = 0;
    QSqlQuery query(bench);
    query.prepare(QStringLiteral("DELETE FROM outbox WHERE run_id = ?"));
    // A non-empty error is the flag for the rest of the method: it skips the marking and the
    // commit and leads to the rollback.
    for (const QString& id : reply.confirmed) {
        query.addBindValue(id);
        if (!Exec(query, &error)) break;
        rows += query.numRowsAffected();
    }
    if (error.isEmpty()) {
        // The count goes up once per refusal. After the third, tries is 3, which no longer passes
        // "tries < 3" in PendingRunBatch, so the run stays in the outbox unsent. The reason is cut
        // to 500 characters and replaces the one before.
        query.prepare(QStringLiteral("UPDATE outbox SET tries = tries + 1, refused = ? WHERE run_id = ?"));
        for (const TRunRefused& refused : reply.refused) {
            query.addBindValue(refused.reason.left(500));
            query.addBindValue(refused.runId);
            if (!Exec(query, &error)) break;
        }
    }
    query.finish();
    // taken is set after the commit succeeds, so it stays 0 when the deletions are rolled back.
    if (error.isEmpty() && bench.commit()) {
        if (taken) *taken = rows;
        return {};
    }
    // An error still empty here means the commit itself failed; its text is read before the
    // rollback.
    if (error.isEmpty()) error = bench.lastError().text().simplified();
    bench.rollback();
    return error;
}
