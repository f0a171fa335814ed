// The yields over the line server's sums: the same figures as over the runs, from a few hundred
// rows a month instead of every run. The runs by verdict and the failed steps are the days'
// sums less the runs of the line's reference units (a list that changes after the runs); the
// units whose runs all lie in the period are added up from their rows; the few whose runs
// straddle one of its ends (and for a station's yield, those tested at more than one station) are
// counted from their runs, as over a bench's file.
#include "records/LineSummary.h"
#include "records/RunFilterSql.h"
#include "records/SqlCalls.h"
#include "records/UnitYieldParts.h"

#include <QSqlQuery>
#include <QVariant>

#include <map>
#include <tuple>

namespace {
using Key = std::tuple<QByteArray, QByteArray, QByteArray>; // model, day, station

struct TRowSum {
    TUnitYieldRow row;
    std::map<QByteArray, int> steps;
};

struct TSums {
    std::map<Key, TRowSum> rows;
    int referenceRuns = 0;

    TRowSum& Row(const QString& model, const QString& day, const QString& station) {
        TRowSum& sum = rows[{model.toUtf8(), day.toUtf8(), station.toUtf8()}];
        if (sum.row.model.isNull()) sum.row = {model, day, station, {}};
        return sum;
    }
};

void AddUnit(TYieldCounts& to, const TYieldCounts& unit) {
    to.units += unit.units;
    to.firstPass += unit.firstPass;
    to.secondPass += unit.secondPass;
    to.finalPass += unit.finalPass;
    to.undecidedUnits += unit.undecidedUnits;
}

// Runs sql and hands each row to read; false with the error when it does not run or read to its
// end.
template <typename Read>
bool EachRow(QSqlDatabase& db, const QString& sql, const QVariantList& values, QString* error, Read read) {
    QSqlQuery query(db);
    if (!ExecFiltered(query, sql, values, error)) return false;
    while (query.next())
        read(query);
    return ReadToTheEnd(query, error);
}

// The runs of the line's reference units that their context does not mark (the sums count
// them), for a query over runs r, or over what `from` joins to them.
QString ListedReferenceRuns(const QString& from = QStringLiteral("runs r")) {
    return QStringLiteral(" FROM ") + from +
           QStringLiteral(
               " JOIN reference_units ru ON ru.serial_number = r.serial_number"
               " LEFT JOIN run_context c ON c.run_id = r.run_id WHERE COALESCE(c.reference_unit, 0) <> 1");
}

bool ReadRuns(QSqlDatabase& db, const TRunFilter& filter, TSums& sums, QString* error) {
    const TRunWhere days = LineSumsWhere(filter, QStringLiteral("t"));
    if (!EachRow(
            db,
            QStringLiteral("SELECT t.model, ") + DayText(db, QStringLiteral("t.day")) +
                QStringLiteral(", t.station, t.runs, t.passed, t.failed, t.incomplete,"
                               " t.all_runs - t.runs FROM line_days t") +
                days.Sql(),
            days.values, error, [&](const QSqlQuery& q) {
                TYieldCounts& c =
                    sums.Row(q.value(0).toString(), q.value(1).toString(), q.value(2).toString()).row.counts;
                c.runs += q.value(3).toInt();
                c.passed += q.value(4).toInt();
                c.failed += q.value(5).toInt();
                c.incomplete += q.value(6).toInt();
                sums.referenceRuns += q.value(7).toInt();
            }))
        return false;
    const TRunWhere listed = LineSumsWhere(filter, QStringLiteral("r"));
    return EachRow(
        db,
        QStringLiteral("SELECT r.model, ") + DayText(db, QStringLiteral("r.day")) +
            QStringLiteral(", r.station, r.verdict, COUNT(*)") + ListedReferenceRuns() + listed.Sql(" AND ") +
            QStringLiteral(" GROUP BY r.model, r.day, r.station, r.verdict"),
        listed.values, error, [&](const QSqlQuery& q) {
            TYieldCounts& c =
                sums.Row(q.value(0).toString(), q.value(1).toString(), q.value(2).toString()).row.counts;
            const int runs = q.value(4).toInt();
            const QString verdict = q.value(3).toString();
            c.runs -= runs;
            (verdict == QLatin1String("PASS")   ? c.passed
             : verdict == QLatin1String("FAIL") ? c.failed
                                                : c.incomplete) -= runs;
            sums.referenceRuns += runs;
        });
}

bool ReadFailedSteps(QSqlDatabase& db, const TRunFilter& filter, TSums& sums, QString* error) {
    const TRunWhere days = LineSumsWhere(filter, QStringLiteral("t"));
    if (!EachRow(db,
                 QStringLiteral("SELECT t.model, ") + DayText(db, QStringLiteral("t.day")) +
                     QStringLiteral(", t.station, t.step, t.fails FROM line_day_steps t") + days.Sql(),
                 days.values, error, [&](const QSqlQuery& q) {
                     sums.Row(q.value(0).toString(), q.value(1).toString(), q.value(2).toString())
                         .steps[q.value(3).toString().toUtf8()] += q.value(4).toInt();
                 }))
        return false;
    const TRunWhere listed = LineSumsWhere(filter, QStringLiteral("r"));
    const QString sql = QStringLiteral("SELECT r.model, ") + DayText(db, QStringLiteral("r.day")) +
                        QStringLiteral(", r.station, s.name, COUNT(*)") +
                        ListedReferenceRuns(QStringLiteral("steps s JOIN runs r ON r.run_id = s.run_id")) +
                        QStringLiteral(" AND s.result = 'failed'") + listed.Sql(" AND ") +
                        QStringLiteral(" GROUP BY r.model, r.day, r.station, s.name");
    return EachRow(db, sql, listed.values, error, [&](const QSqlQuery& q) {
        sums.Row(q.value(0).toString(), q.value(1).toString(), q.value(2).toString())
            .steps[q.value(3).toString().toUtf8()] -= q.value(4).toInt();
    });
}

// The terms that a unit of line_units aliased alias has all its runs in filter's period. Each day
// bounds both ends of the unit's days: the server then sees how few units a period holds (it takes
// the two columns for independent) and reads them through the index.
void AddDaysWithin(const QString& alias, const TRunFilter& filter, QStringList& terms, QVariantList& values) {
    for (const char* column : {"min_day", "max_day"}) {
        if (!filter.fromDay.isEmpty()) {
            terms << QStringLiteral("%1.%2 >= ?").arg(alias, QLatin1String(column));
            values << filter.fromDay;
        }
        if (!filter.toDay.isEmpty()) {
            terms << QStringLiteral("%1.%2 <= ?").arg(alias, QLatin1String(column));
            values << filter.toDay;
        }
    }
}

// The units whose runs all lie in the period (for one station's yield, all at that station), from
// their rows, under their first run's day and station; the line's reference units are none of
// them.
bool ReadWholeUnits(QSqlDatabase& db, const TRunFilter& filter, TSums& sums, QString* error) {
    // NOT IN, so that the server hashes the list once rather than looks in it unit by unit.
    QStringList terms = {
        QStringLiteral("u.serial_number NOT IN (SELECT ru.serial_number FROM reference_units ru)")};
    QVariantList values;
    const auto add = [&](const QString& value, const QString& term) {
        if (value.isEmpty()) return;
        terms << term;
        values << value;
    };
    AddDaysWithin(QStringLiteral("u"), filter, terms, values);
    add(filter.model, QStringLiteral("u.model = ?"));
    if (!filter.station.isEmpty()) {
        terms << QStringLiteral("u.stations = 1");
        add(filter.station, QStringLiteral("u.home_station = ?"));
    }
    return EachRow(
        db,
        QStringLiteral("SELECT u.model, ") + DayText(db, QStringLiteral("u.home_day")) +
            QStringLiteral(", u.home_station, COUNT(u.first_verdict), COUNT(*) - COUNT(u.first_verdict),"
                           " COUNT(*) FILTER (WHERE u.first_verdict = 'PASS'),"
                           " COUNT(*) FILTER (WHERE u.first_verdict = 'PASS' OR u.second_verdict = 'PASS'),"
                           " COUNT(*) FILTER (WHERE u.last_verdict = 'PASS') FROM line_units u WHERE ") +
            terms.join(QStringLiteral(" AND ")) +
            QStringLiteral(" GROUP BY u.model, u.home_day, u.home_station"),
        values, error, [&](const QSqlQuery& q) {
            TYieldCounts unit;
            unit.units = q.value(3).toInt();
            unit.undecidedUnits = q.value(4).toInt();
            unit.firstPass = q.value(5).toInt();
            unit.secondPass = q.value(6).toInt();
            unit.finalPass = q.value(7).toInt();
            AddUnit(sums.Row(q.value(0).toString(), q.value(1).toString(), q.value(2).toString()).row.counts,
                    unit);
        });
}

// From their runs, the units the sums cannot place: those with runs on both sides of the
// period's first day or of its last, and for one station's yield, the units tested at more than
// one station (their first run at this one need not be their first run).
bool ReadUnitsFromRuns(QSqlDatabase& db, const TRunFilter& filter, TSums& sums, QString* error) {
    const QString span = QStringLiteral("daterange(lu.min_day, lu.max_day, '[]')");
    QStringList sets;
    QVariantList values;
    const QString model = filter.model.isEmpty() ? QString() : QStringLiteral(" AND lu.model = ?");
    const auto add = [&](const QString& where, const QVariantList& whereValues) {
        sets << QStringLiteral("SELECT lu.serial_number, lu.model FROM line_units lu WHERE ") + where + model;
        values += whereValues;
        if (!model.isEmpty()) values << filter.model;
    };
    if (!filter.fromDay.isEmpty())
        add(span + QStringLiteral(" @> daterange(CAST(? AS date) - 1, CAST(? AS date), '[]')"),
            {filter.fromDay, filter.fromDay});
    if (!filter.toDay.isEmpty())
        add(span + QStringLiteral(" @> daterange(CAST(? AS date), CAST(? AS date) + 1, '[]')"),
            {filter.toDay, filter.toDay});
    if (!filter.station.isEmpty()) {
        QStringList inside = {QStringLiteral("lu.stations > 1")};
        QVariantList days;
        AddDaysWithin(QStringLiteral("lu"), filter, inside, days);
        add(inside.join(QStringLiteral(" AND ")), days);
    }
    if (sets.isEmpty()) return true;
    return CountUnitsOf(
        db, filter, sets.join(QStringLiteral(" UNION ")), values,
        [&](const QString& model, const QString& day, const QString& station, const TYieldCounts& unit) {
            AddUnit(sums.Row(model, day, station).row.counts, unit);
        },
        error);
}
} // namespace

std::optional<TUnitYield> UnitYieldFromSums(QSqlDatabase& db, const TRunFilter& filter, QString* error) {
    TSums sums;
    if (!ReadRuns(db, filter, sums, error) || !ReadFailedSteps(db, filter, sums, error) ||
        !ReadWholeUnits(db, filter, sums, error) || !ReadUnitsFromRuns(db, filter, sums, error))
        return std::nullopt;
    TUnitYield yield;
    yield.referenceRuns = sums.referenceRuns;
    std::map<QByteArray, int> lineSteps;
    TYieldCounts& total = yield.total;
    for (auto& [key, sum] : sums.rows) {
        // A row is a day's runs at a station; one that held only reference units' runs is none.
        if (sum.row.counts.runs <= 0) continue;
        for (auto it = sum.steps.begin(); it != sum.steps.end();)
            it = it->second > 0 ? std::next(it) : sum.steps.erase(it);
        for (const auto& [step, fails] : sum.steps)
            lineSteps[step] += fails;
        const TYieldCounts& c = sum.row.counts;
        total.runs += c.runs;
        total.passed += c.passed;
        total.failed += c.failed;
        total.incomplete += c.incomplete;
        AddUnit(total, c);
        sum.row.counts.mostFailed = MostFailed(sum.steps);
        yield.rows.push_back(std::move(sum.row));
    }
    total.mostFailed = MostFailed(lineSteps);
    return yield;
}
