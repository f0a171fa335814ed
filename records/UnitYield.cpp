/*
 * Rebuilds the history of the units a filter chooses and folds it into yield and retest figures.
 * TUnitReader runs the queries and hands over one unit's runs at a time, oldest first; a lambda in
 * each public function drops the reference runs, finds the first run in the period and adds the
 * unit to its sums. Failed steps and repairs have to be loaded before ReadUnits, because the
 * lambdas look them up while its rows are still being read. The sums sit in maps keyed by UTF-8
 * bytes, which gives the rows and stations their order.
 */
#include "records/UnitYield.h"

#include "records/RunFilterSql.h"
#include "records/SqlCalls.h"

#include "records/LineSummary.h"
#include "records/RecordSchema.h"
#include "records/UnitYieldParts.h"

#include <QByteArray>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>
#include <utility>

namespace {
const QLatin1String Pass("PASS");
const QLatin1String Fail("FAIL");

using TWhere = TRunWhere;

// The filter's terms over the runs table aliased alias; the verdict is no filter of a yield.
TWhere WhereOf(const TRunFilter& filter, const QString& alias) {
    return RunFilterWhere(filter, alias, VerdictTerm::Left);
}

bool Exec(QSqlQuery& query, const QString& sql, const QVariantList& values, QString* error) {
    return ExecFiltered(query, sql, values, error);
}

// The day and the start are held as text and compared as text, so the forms that DayText and
// UtcText give must sort in the order of time.
struct TUnitRun {
    QString id;
    QString station;
    QString day;
    QString verdict;
    QString startedUtc;
    bool reference = false;
    bool inPeriod = false;
    bool Decided() const { return verdict == Pass || verdict == Fail; }
};

struct TRepairMark {
    QString failedRunId;
    QString atUtc;
};

// What the yields read, each query read to its end before the next is run (Qt's PostgreSQL
// driver drops the rest of a query's rows when the next one runs on the connection): the
// repairs of the units (when asked for), the failed steps of the runs in the period, then every
// run of every unit with a run in the period, up to the period's last day, unit by unit, oldest
// first.
struct TUnitReader {
    // Both are references: the database and the filter have to outlive the reader.
    QSqlDatabase& db;
    const TRunFilter& filter;
    QHash<QString, QStringList> failedSteps;          // by run id, in the steps' order
    QHash<QString, std::vector<TRepairMark>> repairs; // by serial number

    // Both end days are included. A unit's runs at another station are read too, but fall outside
    // the period: with the filter on station A, a fail at B followed by a pass at A still makes
    // the unit no first pass.
    bool InPeriod(const TUnitRun& run) const {
        return (filter.fromDay.isEmpty() || run.day >= filter.fromDay) &&
               (filter.toDay.isEmpty() || run.day <= filter.toDay) &&
               (filter.station.isEmpty() || run.station == filter.station);
    }

    bool ReadRepairs(QString* error) {
        // Repairs are chosen by the unit and not by their own date, so a unit's repairs from
        // outside the period are loaded as well. A filter without terms drops the subquery and
        // reads the whole table.
        const TWhere units = WhereOf(filter, QStringLiteral("f"));
        QSqlQuery query(db);
        if (!Exec(query,
                  (QStringLiteral("SELECT p.serial_number, p.failed_run_id, ") +
                   UtcText(db, QStringLiteral("p.at_utc")) + QStringLiteral(" FROM repairs p")) +
                      (units.terms.isEmpty()
                           ? QString()
                           : QStringLiteral(" WHERE p.serial_number IN (SELECT f.serial_number FROM runs f") +
                                 units.Sql() + QLatin1Char(')')),
                  units.values, error))
            return false;
        while (query.next())
            repairs[query.value(0).toString()].push_back(
                {query.value(1).toString(), query.value(2).toString()});
        // next() also returns false when a read fails, so the result rests on this check and not
        // on the loop having ended.
        return ReadToTheEnd(query, error);
    }

    // Led by the day's index, so that a day's yield reads that day's steps (ordered by run alone,
    // the bench's file would walk every step it holds).
    bool ReadFailedSteps(QString* error) {
        // The steps are filtered by their run's terms, but not by its verdict: a failed step of an
        // incomplete run is loaded as well.
        const TWhere period = WhereOf(filter, QStringLiteral("r"));
        QSqlQuery query(db);
        if (!Exec(query,
                  QStringLiteral("SELECT s.run_id, s.name FROM steps s JOIN runs r ON r.run_id = s.run_id"
                                 " WHERE s.result = 'failed'") +
                      period.Sql(" AND ") + QStringLiteral(" ORDER BY r.day, s.run_id, s.position"),
                  period.values, error))
            return false;
        while (query.next())
            failedSteps[query.value(0).toString()] << query.value(1).toString();
        return ReadToTheEnd(query, error);
    }

    using UnitSeen =
        std::function<void(const QString& serial, const QString& model, std::vector<TUnitRun>& runs)>;

    // The units are those with a run that the filter chooses, or those that unitsSql (a query of
    // serial_number and model, with its values) chooses.
    bool ReadUnits(bool traced, const UnitSeen& seen, QString* error, const QString& unitsSql = QString(),
                   const QVariantList& unitsValues = {}) {
        const TWhere units = WhereOf(filter, QStringLiteral("f"));
        // The placeholders are positional. The units' subquery stands before the WHERE on the day,
        // so its values must come first and toDay last.
        QVariantList values = unitsSql.isEmpty() ? units.values : unitsValues;
        // The inner query picks the units, and the join then brings in their other runs. DISTINCT
        // matters: without it, a unit with three matching runs would get each of its runs three
        // times. A unitsSql must likewise give each pair of serial number and model once.
        QString sql =
            QStringLiteral("SELECT r.run_id, r.serial_number, r.model, r.station, ") +
            DayText(db, QStringLiteral("r.day")) + QStringLiteral(", r.verdict, ") +
            UtcText(db, QStringLiteral("r.started_utc")) + QStringLiteral(", ") +
            (traced ? QStringLiteral(
                          "CASE WHEN c.reference_unit = 1 OR ru.serial_number IS NOT NULL THEN 1 ELSE 0 END")
                    : QStringLiteral("0")) +
            QStringLiteral(" FROM (") +
            (unitsSql.isEmpty()
                 ? QStringLiteral("SELECT DISTINCT f.serial_number, f.model FROM runs f") + units.Sql()
                 : unitsSql) +
            QStringLiteral(") u JOIN runs r ON r.serial_number = u.serial_number AND r.model = u.model");
        // Left joins, so that a run without a context or a reference entry stays in the result.
        if (traced)
            sql += QStringLiteral(" LEFT JOIN run_context c ON c.run_id = r.run_id"
                                  " LEFT JOIN reference_units ru ON ru.serial_number = r.serial_number");
        // Only the later end is cut here. Runs before fromDay stay in, since they decide whether a
        // run in the period is a first test or a retest.
        if (!filter.toDay.isEmpty()) {
            sql += QStringLiteral(" WHERE r.day <= ?");
            values << filter.toDay;
        }
        // The loop below closes a unit as soon as the serial number or model changes, so a unit's
        // rows must be adjacent. The run id settles the order of runs with the same start.
        sql += QStringLiteral(" ORDER BY ") + ByBytes(db, QStringLiteral("r.serial_number")) +
               QStringLiteral(", ") + ByBytes(db, QStringLiteral("r.model")) + QStringLiteral(", ") +
               QStringLiteral("r.started_utc, ") + ByBytes(db, QStringLiteral("r.run_id"));
        QSqlQuery query(db);
        if (!Exec(query, sql, values, error)) return false;
        QString serial;
        QString model;
        std::vector<TUnitRun> runs;
        while (query.next()) {
            const QString rowSerial = query.value(1).toString();
            const QString rowModel = query.value(2).toString();
            // The check for empty keeps the first row from closing a unit that has not begun.
            if (!runs.empty() && (rowSerial != serial || rowModel != model)) {
                seen(serial, model, runs);
                runs.clear();
            }
            serial = rowSerial;
            model = rowModel;
            TUnitRun run;
            run.id = query.value(0).toString();
            run.station = query.value(3).toString();
            run.day = query.value(4).toString();
            run.verdict = query.value(5).toString();
            run.startedUtc = query.value(6).toString();
            run.reference = query.value(7).toInt() != 0;
            run.inPeriod = InPeriod(run);
            runs.push_back(std::move(run));
        }
        // On a failed read the last unit is held back, but earlier ones have already been handed
        // to seen, so a caller must discard its sums when this returns false.
        if (!ReadToTheEnd(query, error)) return false;
        // No further row closes the last unit, so it is handed over here; a result without rows
        // calls nothing.
        if (!runs.empty()) seen(serial, model, runs);
        return true;
    }
};

// Takes the reference units' runs out of a unit's runs and counts those in the period.
void DropReferenceRuns(std::vector<TUnitRun>& runs, int* referenceRuns) {
    // Counted before the erase, which also removes reference runs from before the period. A unit
    // left with no runs is then skipped by the callers, as FirstInPeriod finds none.
    for (const TUnitRun& run : runs)
        *referenceRuns += run.reference && run.inPeriod ? 1 : 0;
    runs.erase(std::remove_if(runs.begin(), runs.end(), [](const TUnitRun& run) { return run.reference; }),
               runs.end());
}

// The pointer leads into runs and holds only until that vector is changed. Null means that the
// unit has no run to be counted under.
const TUnitRun* FirstInPeriod(const std::vector<TUnitRun>& runs) {
    for (const TUnitRun& run : runs)
        if (run.inPeriod) return &run;
    return nullptr;
}

// QString orders by UTF-16 units, which differs from the order of the UTF-8 bytes for characters
// beyond the basic plane; keys made here keep the byte order.
QByteArray Bytes(const QString& text) {
    return text.toUtf8();
}

} // namespace

// Most first, then by the name's bytes.
std::vector<TStepFailures> MostFailed(const std::map<QByteArray, int>& counts) {
    std::vector<std::pair<QByteArray, int>> steps(counts.begin(), counts.end());
    // The map yields the names in byte order and the stable sort keeps that among equal counts: a
    // 2, b 2, c 5 becomes c, a, b.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<TStepFailures> most;
    for (const auto& [name, count] : steps) {
        if (most.size() >= MostFailedSteps) break;
        most.push_back({QString::fromUtf8(name), count});
    }
    return most;
}

namespace {
// The step failures stay a full map while counting; counts.mostFailed is filled from it only at
// the end.
struct TYieldSum {
    TYieldCounts counts;
    std::map<QByteArray, int> stepFailures;
};

// Takes the unit's runs up to the period's end, earlier ones included. A FAIL before the period
// and a PASS in it give units 1, firstPass 0, secondPass 1 and finalPass 1.
void CountUnit(const std::vector<TUnitRun>& runs, TYieldCounts& counts) {
    std::vector<const TUnitRun*> decided;
    bool decidedInPeriod = false;
    for (const TUnitRun& run : runs)
        if (run.Decided()) {
            decided.push_back(&run);
            decidedInPeriod = decidedInPeriod || run.inPeriod;
        }
    // A unit decided only before the period is undecided too. Past this point decided holds at
    // least one run, which decided[0] and back() need.
    if (!decidedInPeriod) {
        ++counts.undecidedUnits;
        return;
    }
    ++counts.units;
    const bool first = decided[0]->verdict == Pass;
    counts.firstPass += first ? 1 : 0;
    // A first pass counts here whatever the second run gave: PASS then FAIL adds to firstPass and
    // secondPass, but not to finalPass.
    counts.secondPass += first || (decided.size() > 1 && decided[1]->verdict == Pass) ? 1 : 0;
    counts.finalPass += decided.back()->verdict == Pass ? 1 : 0;
}

void CountRun(const TUnitRun& run, const QStringList& failedSteps, TYieldSum& sum) {
    ++sum.counts.runs;
    if (run.verdict == Pass)
        ++sum.counts.passed;
    else if (run.verdict == Fail)
        ++sum.counts.failed;
    else
        ++sum.counts.incomplete;
    for (const QString& step : failedSteps)
        ++sum.stepFailures[Bytes(step)];
}

// Whether the unit was repaired between its fail at runs[from] and its next decided run at
// runs[to]: a repair recorded against one of the runs from the fail up to that run, or recorded
// (by the repair bench's clock) in that time.
bool RepairedBetween(const std::vector<TUnitRun>& runs, size_t from, size_t to,
                     const std::vector<TRepairMark>& repairs) {
    for (const TRepairMark& repair : repairs) {
        // The start of the fail is included and the start of the next run is not: with runs at
        // 10:00 and 10:30, a repair at 10:00 counts and one at 10:30 does not.
        if (repair.atUtc >= runs[from].startedUtc && repair.atUtc < runs[to].startedUtc) return true;
        for (size_t i = from; i < to; ++i)
            if (repair.failedRunId == runs[i].id) return true;
    }
    return false;
}

struct TRetestSum {
    TStationRetests figures;
    std::map<std::pair<QByteArray, QByteArray>, TStepRetests> steps;

    // One fail adds one to the station's figures and one to each step listed for it, so the steps'
    // fails can add up to more than retestedFails.
    void CountFail(const QString& model, const QStringList& failedSteps, bool passed) {
        ++figures.retestedFails;
        figures.passedWithoutRepair += passed ? 1 : 0;
        for (const QString& name : failedSteps) {
            TStepRetests& step = steps[{Bytes(model), Bytes(name)}];
            step.model = model;
            step.step = name;
            ++step.fails;
            step.passedWithoutRepair += passed ? 1 : 0;
        }
    }

    TStationRetests Done() {
        TStationRetests done = figures;
        for (auto& [key, step] : steps)
            done.steps.push_back(step);
        std::stable_sort(
            done.steps.begin(), done.steps.end(), [](const TStepRetests& a, const TStepRetests& b) {
                // Comparing b with a sorts downwards, by fails and then by passes: 3/1, 5/0, 3/2
                // becomes 5/0, 3/2, 3/1. Full ties stay in the order of model and step.
                return std::tie(b.fails, b.passedWithoutRepair) < std::tie(a.fails, a.passedWithoutRepair);
            });
        return done;
    }
};
} // namespace

std::optional<double> SharePercent(int part, int whole) {
    if (whole <= 0) return std::nullopt;
    // 100.0 comes first so that the division is not one of integers: 7 of 8 gives 87.5.
    return 100.0 * part / whole;
}

// Calls counted once for each unit with a run in the period left after the reference runs are
// dropped. Only the unit figures are filled, each 0 or 1; the run counts and mostFailed stay
// empty, as CountRun is not called. An empty unitsSql falls back to the filter's own units.
bool CountUnitsOf(QSqlDatabase& db, const TRunFilter& filter, const QString& unitsSql,
                  const QVariantList& values, const UnitCounted& counted, QString* error) {
    // Below this schema version the reader joins neither run_context nor reference_units, and no
    // run is taken for a reference unit's.
    const bool traced = RecordSchemaVersionOf(db) >= TraceabilitySchemaVersion;
    TUnitReader reader{db, filter, {}, {}};
    int referenceRuns = 0;
    const auto unit = [&](const QString&, const QString& model, std::vector<TUnitRun>& runs) {
        DropReferenceRuns(runs, &referenceRuns);
        const TUnitRun* first = FirstInPeriod(runs);
        if (!first) return;
        TYieldCounts counts;
        CountUnit(runs, counts);
        counted(model, first->day, first->station, counts);
    };
    return reader.ReadUnits(traced, unit, error, unitsSql, values);
}

std::optional<TUnitYield> UnitYieldOf(QSqlDatabase& db, const TRunFilter& filter, QString* error) {
    // A database with a line summary answers from its sums; a filter on one serial number still
    // goes through the runs.
    if (KeepsLineSummary(db) && filter.serialNumber.isEmpty()) return UnitYieldFromSums(db, filter, error);
    const bool traced = RecordSchemaVersionOf(db) >= TraceabilitySchemaVersion;
    TUnitReader reader{db, filter, {}, {}};
    if (!reader.ReadFailedSteps(error)) return std::nullopt;

    using Key = std::tuple<QByteArray, QByteArray, QByteArray>;
    std::map<Key, std::pair<TUnitYieldRow, TYieldSum>> rows;
    TYieldSum total;
    TUnitYield yield;
    // Creates the row at its first use, when its model is still null. References into a std::map
    // stay valid as further rows are added.
    const auto rowOf = [&](const QString& model, const TUnitRun& run) -> TYieldSum& {
        auto& [row, sum] = rows[{Bytes(model), Bytes(run.day), Bytes(run.station)}];
        if (row.model.isNull()) row = {model, run.day, run.station, {}};
        return sum;
    };
    const auto unit = [&](const QString&, const QString& model, std::vector<TUnitRun>& runs) {
        DropReferenceRuns(runs, &yield.referenceRuns);
        const TUnitRun* first = FirstInPeriod(runs);
        if (!first) return;
        // Each run counts under its own day and station, the unit only under those of its first
        // run in the period. A fail at A on Monday and a pass at B on Tuesday give A one failed
        // run and the unit, with its final pass, and B one passed run and no unit.
        for (const TUnitRun& run : runs) {
            if (!run.inPeriod) continue;
            const QStringList failed = reader.failedSteps.value(run.id);
            CountRun(run, failed, rowOf(model, run));
            CountRun(run, failed, total);
        }
        CountUnit(runs, rowOf(model, *first).counts);
        CountUnit(runs, total.counts);
    };
    if (!reader.ReadUnits(traced, unit, error)) return std::nullopt;

    for (auto& [key, entry] : rows) {
        // The counts are copied before mostFailed is set, as the copy would overwrite the list.
        entry.first.counts = entry.second.counts;
        entry.first.counts.mostFailed = MostFailed(entry.second.stepFailures);
        yield.rows.push_back(std::move(entry.first));
    }
    yield.total = total.counts;
    // Taken from the total's own map: the rows' lists are cut to MostFailedSteps and could not be
    // added up to this.
    yield.total.mostFailed = MostFailed(total.stepFailures);
    return yield;
}

std::optional<TRetests> RetestsOf(QSqlDatabase& db, const TRunFilter& filter, QString* error) {
    const bool traced = RecordSchemaVersionOf(db) >= TraceabilitySchemaVersion;
    TUnitReader reader{db, filter, {}, {}};
    // Without the repairs table's schema the map stays empty, so a fail followed by a pass counts
    // as passed without repair.
    if (traced && !reader.ReadRepairs(error)) return std::nullopt;
    if (!reader.ReadFailedSteps(error)) return std::nullopt;

    std::map<QByteArray, TRetestSum> stations;
    TRetestSum total;
    TRetests retests;
    const auto stationOf = [&](const QString& station) -> TRetestSum& {
        TRetestSum& sum = stations[Bytes(station)];
        sum.figures.station = station;
        return sum;
    };
    const auto unit = [&](const QString& serial, const QString& model, std::vector<TUnitRun>& runs) {
        DropReferenceRuns(runs, &retests.referenceRuns);
        const TUnitRun* first = FirstInPeriod(runs);
        if (!first) return;
        // Units whose runs are all incomplete count here too, unlike in the yield's units.
        ++stationOf(first->station).figures.units;
        ++total.figures.units;
        const std::vector<TRepairMark> repairs = reader.repairs.value(serial);
        for (size_t i = 0; i < runs.size(); ++i) {
            const TUnitRun& run = runs[i];
            if (!run.inPeriod) continue;
            TRetestSum& station = stationOf(run.station);
            ++station.figures.runs;
            ++total.figures.runs;
            // A fail that is the unit's last run was not retested. One followed only by incomplete
            // runs does count as retested, with passed false.
            if (run.verdict != Fail || i + 1 == runs.size()) continue;
            // Incomplete runs are stepped over: for FAIL, INCOMPLETE, PASS the next decided run is
            // the third. It may be at another station, since the search does not look at inPeriod.
            size_t next = i + 1;
            while (next < runs.size() && !runs[next].Decided())
                ++next;
            // The bounds check must come first, as next equals runs.size() when no decided run
            // follows.
            const bool passed =
                next < runs.size() && runs[next].verdict == Pass && !RepairedBetween(runs, i, next, repairs);
            const QStringList failed = reader.failedSteps.value(run.id);
            // The result goes to the station where the unit failed, even if it passed elsewhere.
            station.CountFail(model, failed, passed);
            total.CountFail(model, failed, passed);
        }
    };
    if (!reader.ReadUnits(traced, unit, error)) return std::nullopt;

    for (auto& [key, sum] : stations)
        retests.stations.push_back(sum.Done());
    retests.total = total.Done();
    return retests;
}
