#include "records/UnitHistory.h"

#include "records/RecordSchema.h"
#include "records/SqlCalls.h"

#include <QSqlQuery>
#include <QVariant>

#include <map>

namespace {
QString WhenText(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The runs of the unit after its last repair (all of them when it has none).
std::vector<const THistoryRun*> RunsSinceRepair(const TUnitHistory& history) {
    const QDateTime repaired = history.repairs.empty() ? QDateTime() : history.repairs.back().at;
    std::vector<const THistoryRun*> runs;
    for (const THistoryRun& run : history.runs)
        if (!repaired.isValid() || run.started > repaired) runs.push_back(&run);
    return runs;
}

const THistoryRun* LastDecided(const TUnitHistory& history) {
    for (auto it = history.runs.rbegin(); it != history.runs.rend(); ++it)
        if (it->verdict != QLatin1String("INCOMPLETE")) return &*it;
    return nullptr;
}
} // namespace

std::optional<TUnitHistory> LoadUnitHistory(QSqlDatabase& db, const QString& serial, QString* error) {
    TUnitHistory history;
    history.serialNumber = serial;
    const bool traced = RecordSchemaVersionOf(db) >= TraceabilitySchemaVersion;
    const QString order =
        QStringLiteral(" ORDER BY r.started_utc, ") + ByBytes(db, QStringLiteral("r.run_id"));
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(
            QStringLiteral(
                "SELECT r.run_id, r.started, r.station, r.model, r.verdict, %1 FROM runs r%2 WHERE "
                "r.serial_number = ?")
                .arg(traced
                         ? QStringLiteral("c.repair_id, c.reference_unit, c.override_by, c.override_reason, "
                                          "c.unit_status")
                         : QStringLiteral("NULL, NULL, NULL, NULL, NULL"),
                     traced ? QStringLiteral(" LEFT JOIN run_context c ON c.run_id = r.run_id") : QString()) +
            order);
        query.addBindValue(serial);
        if (!ExecQuery(query, error)) return std::nullopt;
        while (query.next()) {
            THistoryRun run;
            run.runId = query.value(0).toString();
            run.started = RunTimeFromText(query.value(1).toString());
            run.station = query.value(2).toString();
            run.model = query.value(3).toString();
            run.verdict = query.value(4).toString();
            run.context = {query.value(5).toString(), query.value(6).toInt() != 0, query.value(7).toString(),
                           query.value(8).toString(), query.value(9).toString()};
            history.runs.push_back(run);
        }
    }
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(
            QStringLiteral("SELECT s.run_id, s.name FROM steps s JOIN runs r ON r.run_id = s.run_id WHERE "
                           "r.serial_number = ? AND s.result = 'failed'") +
            order + QStringLiteral(", s.position"));
        query.addBindValue(serial);
        if (!ExecQuery(query, error)) return std::nullopt;
        std::map<QString, THistoryRun*> byId;
        for (THistoryRun& run : history.runs)
            byId[run.runId] = &run;
        while (query.next())
            if (auto it = byId.find(query.value(0).toString()); it != byId.end())
                it->second->failedSteps << query.value(1).toString();
    }
    if (!traced) return history;
    std::optional<std::vector<TRepair>> repairs = ListRepairs(db, serial, error);
    if (!repairs) return std::nullopt;
    history.repairs = std::move(*repairs);
    error->clear();
    history.scrap = ScrapOf(db, serial, error);
    if (!history.scrap && !error->isEmpty()) return std::nullopt;
    history.referenceUnit = IsReferenceUnit(db, serial);
    return history;
}

TUnitStatus UnitStatusOf(const TUnitHistory& history, const TRetestPolicy& policy) {
    TUnitStatus status;
    status.repairs = static_cast<int>(history.repairs.size());
    for (const THistoryRun* run : RunsSinceRepair(history))
        status.failsSinceRepair += run->verdict == QLatin1String("FAIL");
    if (!history.repairs.empty() &&
        (history.runs.empty() || history.runs.back().started < history.repairs.back().at))
        status.openRepairId = history.repairs.back().id;
    const THistoryRun* last = LastDecided(history);
    if (history.scrap)
        status.state = UnitState::Scrapped;
    else if (history.referenceUnit)
        status.state = UnitState::Reference;
    else if (!status.openRepairId.isEmpty())
        status.state = UnitState::Repaired;
    else if (!last)
        status.state = UnitState::New;
    else if (last->verdict == QLatin1String("PASS"))
        status.state = UnitState::Passed;
    else if (policy.failsBeforeRework > 0 && status.failsSinceRepair >= policy.failsBeforeRework)
        status.state = UnitState::InRework;
    else
        status.state = UnitState::Failed;
    return status;
}

QString UnitStatusText(const TUnitStatus& status) {
    switch (status.state) {
    case UnitState::New: return QStringLiteral("new");
    case UnitState::Passed: return QStringLiteral("passed");
    case UnitState::Failed:
        return status.failsSinceRepair == 1 ? QStringLiteral("failed once")
                                            : QStringLiteral("failed %1 times").arg(status.failsSinceRepair);
    case UnitState::InRework: return QStringLiteral("in rework");
    case UnitState::Repaired: return QStringLiteral("repaired");
    case UnitState::Scrapped: return QStringLiteral("scrapped");
    case UnitState::Reference: return QStringLiteral("reference");
    }
    return {};
}

TScanDecision DecideAtScan(const TUnitHistory& history, const TRetestPolicy& policy,
                           bool referenceThisShift) {
    const TUnitStatus status = UnitStatusOf(history, policy);
    const QString& serial = history.serialNumber;
    const auto refused = [](const QString& words) { return TScanDecision{TScanDecision::Refused, words}; };
    if (status.state == UnitState::Scrapped)
        return refused(
            QStringLiteral("Refused: unit %1 was scrapped on %2 by %3 (%4); it is not tested again.")
                .arg(serial, WhenText(history.scrap->at), history.scrap->by, history.scrap->reason));
    if (status.state == UnitState::Reference)
        return {TScanDecision::Allowed,
                QStringLiteral("Reference unit: its run checks the jig and stays out of the yield.")};
    if (policy.referenceEveryShift && !referenceThisShift)
        return refused(QStringLiteral("Refused: no reference unit has passed on this jig this shift; test a "
                                      "reference unit first."));
    const THistoryRun* last = LastDecided(history);
    if (status.state == UnitState::Repaired) {
        const TRepair& repair = history.repairs.back();
        return {TScanDecision::Allowed,
                QStringLiteral("Retest after repair %1 by %2.").arg(repair.code, repair.technician)};
    }
    if (status.state == UnitState::Passed) {
        const QString when = QStringLiteral("passed on %1 at %2").arg(WhenText(last->started), last->station);
        if (policy.passedAgain == PassedAgain::Refuse)
            return refused(QStringLiteral("Refused: unit %1 %2; the line does not test a passed unit again.")
                               .arg(serial, when));
        if (policy.passedAgain == PassedAgain::Warn)
            return {
                TScanDecision::Warned,
                QStringLiteral("Warning: unit %1 %2; this run tests a passed unit again.").arg(serial, when)};
        return {TScanDecision::Allowed, QStringLiteral("Unit %1 %2.").arg(serial, when)};
    }
    if (status.failsSinceRepair > 0 && policy.repairsBeforeScrap > 0 &&
        status.repairs >= policy.repairsBeforeScrap)
        return refused(QStringLiteral("Refused, to scrap: unit %1 failed again after %2 repair(s); the line "
                                      "scraps a unit after %3.")
                           .arg(serial)
                           .arg(status.repairs)
                           .arg(policy.repairsBeforeScrap));
    if (status.state == UnitState::InRework)
        return refused(
            QStringLiteral("Refused, to rework: unit %1 failed %2 times without a repair; record the "
                           "repair first.")
                .arg(serial)
                .arg(status.failsSinceRepair));
    if (status.state == UnitState::Failed)
        return {TScanDecision::Allowed,
                policy.failsBeforeRework > 0
                    ? QStringLiteral("Retest: unit %1 %2; to rework after %3.")
                          .arg(serial, UnitStatusText(status))
                          .arg(policy.failsBeforeRework)
                    : QStringLiteral("Retest: unit %1 %2.").arg(serial, UnitStatusText(status))};
    return {TScanDecision::Allowed, history.runs.empty() ? QStringLiteral("New unit.") : QString()};
}

std::optional<bool> ReferenceRunSince(QSqlDatabase& db, const QString& station, const QDateTime& since,
                                      QString* error) {
    if (RecordSchemaVersionOf(db) < TraceabilitySchemaVersion) return false;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT 1 FROM runs r LEFT JOIN run_context c ON c.run_id = r.run_id WHERE r.station = ? AND "
        "r.started_utc >= ? AND r.verdict = 'PASS' AND (c.reference_unit = 1 OR r.serial_number IN (SELECT "
        "serial_number FROM reference_units)) LIMIT 1"));
    query.addBindValue(station);
    query.addBindValue(since.toUTC().toString(Qt::ISODateWithMs));
    if (!ExecQuery(query, error)) return std::nullopt;
    return query.next();
}
