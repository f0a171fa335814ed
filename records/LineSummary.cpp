#include "records/LineSummary.h"

#include "records/RecordSchema.h"
#include "records/SqlCalls.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
// A run's context marks it as a reference unit's.
const QLatin1String NotReference("COALESCE(c.reference_unit, 0) <> 1");

// Each statement adds the runs that `runs` chooses (a term over runs r) to the sums; the rebuild
// adds them all, the trigger the one run it fires for. One text for both, so that the sums a
// trigger keeps are those a rebuild makes.
QString AddDays(const QString& runs) {
    return QStringLiteral(
               "INSERT INTO line_days AS t (day, model, station, all_runs, runs_with_frames, frames_received,"
               " runs, passed, failed, incomplete)"
               " SELECT r.day, r.model, r.station, COUNT(*), COUNT(f.value), COALESCE(SUM(f.value), 0),"
               " COUNT(*) FILTER (WHERE %1),"
               " COUNT(*) FILTER (WHERE %1 AND r.verdict = 'PASS'),"
               " COUNT(*) FILTER (WHERE %1 AND r.verdict = 'FAIL'),"
               " COUNT(*) FILTER (WHERE %1 AND r.verdict = 'INCOMPLETE')"
               " FROM runs r LEFT JOIN run_counters f ON f.run_id = r.run_id AND f.name = 'frames_received'"
               " LEFT JOIN run_context c ON c.run_id = r.run_id"
               " WHERE %2 GROUP BY r.day, r.model, r.station"
               " ON CONFLICT (day, model, station) DO UPDATE SET all_runs = t.all_runs + excluded.all_runs,"
               " runs_with_frames = t.runs_with_frames + excluded.runs_with_frames,"
               " frames_received = t.frames_received + excluded.frames_received, runs = t.runs + "
               "excluded.runs,"
               " passed = t.passed + excluded.passed, failed = t.failed + excluded.failed,"
               " incomplete = t.incomplete + excluded.incomplete")
        .arg(NotReference, runs);
}

QString AddSteps(const QString& runs) {
    return QStringLiteral(
               "INSERT INTO line_day_steps AS t (day, model, station, step, fails)"
               " SELECT r.day, r.model, r.station, s.name, COUNT(*)"
               " FROM steps s JOIN runs r ON r.run_id = s.run_id"
               " LEFT JOIN run_context c ON c.run_id = r.run_id"
               " WHERE s.result = 'failed' AND %1 AND %2 GROUP BY r.day, r.model, r.station, s.name"
               " ON CONFLICT (day, model, station, step) DO UPDATE SET fails = t.fails + excluded.fails")
        .arg(NotReference, runs);
}

QString AddCounters(const QString& runs) {
    return QStringLiteral(
               "INSERT INTO line_day_counters AS t (day, model, station, name, total, total_with_frames)"
               " SELECT r.day, r.model, r.station, k.name, SUM(k.value),"
               " SUM(CASE WHEN f.run_id IS NULL THEN 0 ELSE k.value END)"
               " FROM run_counters k JOIN runs r ON r.run_id = k.run_id"
               " LEFT JOIN run_counters f ON f.run_id = r.run_id AND f.name = 'frames_received'"
               " WHERE %1 GROUP BY r.day, r.model, r.station, k.name"
               " ON CONFLICT (day, model, station, name) DO UPDATE SET total = t.total + excluded.total,"
               " total_with_frames = t.total_with_frames + excluded.total_with_frames")
        .arg(runs);
}

// A unit's row from all its runs (not added to: a run may reach the server after later ones).
QString SetUnits(const QString& units) {
    const QString inOrder = QStringLiteral("ORDER BY r.started_utc, r.run_id COLLATE \"C\"");
    const QString decided = QStringLiteral("FILTER (WHERE r.verdict <> 'INCOMPLETE')");
    return QStringLiteral(
               "INSERT INTO line_units AS t (serial_number, model, home_day, home_station, min_day, max_day,"
               " stations, first_verdict, second_verdict, last_verdict)"
               " SELECT r.serial_number, r.model, (array_agg(r.day %1))[1], (array_agg(r.station %1))[1],"
               " MIN(r.day), MAX(r.day), COUNT(DISTINCT r.station), (array_agg(r.verdict %1) %2)[1], "
               "(array_agg(r.verdict %1) %2)[2],"
               " (array_agg(r.verdict ORDER BY r.started_utc DESC, r.run_id COLLATE \"C\" DESC) %2)[1]"
               " FROM runs r LEFT JOIN run_context c ON c.run_id = r.run_id"
               " WHERE %3 AND %4 GROUP BY r.serial_number, r.model"
               " ON CONFLICT (serial_number, model) DO UPDATE SET home_day = excluded.home_day,"
               " home_station = excluded.home_station, min_day = excluded.min_day,"
               " max_day = excluded.max_day, stations = excluded.stations, first_verdict = "
               "excluded.first_verdict, second_verdict = excluded.second_verdict,"
               " last_verdict = excluded.last_verdict")
        .arg(inOrder, decided, NotReference, units);
}

QString Rebuild() {
    const QString all = QStringLiteral("TRUE");
    return QStringLiteral("CREATE FUNCTION line_summary_rebuild() RETURNS void LANGUAGE plpgsql AS $body$"
                          " BEGIN"
                          " DELETE FROM line_days; DELETE FROM line_day_steps; DELETE FROM line_day_counters;"
                          " DELETE FROM line_units;"
                          " %1; %2; %3; %4;"
                          " END $body$")
        .arg(AddDays(all), AddSteps(all), AddCounters(all), SetUnits(all));
}

// Runs as the tables' owner (the benches' role may insert runs, not write the sums), with the
// tables' schema and then pg_temp on its path, set below, so that no table of a bench's own
// session stands in for the sums. Two stations that store runs of one unit at once take turns
// at its row (the advisory lock; each then reads the other's run).
QString Trigger() {
    const QString run = QStringLiteral("r.run_id = NEW.run_id");
    const QString unit = QStringLiteral("r.serial_number = NEW.serial_number AND r.model = NEW.model");
    return QStringLiteral(
               "CREATE FUNCTION line_summary_add_run() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER"
               " AS $body$"
               " BEGIN"
               " PERFORM pg_advisory_xact_lock(52842, hashtext(NEW.serial_number || chr(31) || NEW.model));"
               " %1; %2; %3; %4;"
               " RETURN NULL;"
               " END $body$")
        .arg(AddDays(run), AddSteps(run), AddCounters(run), SetUnits(unit));
}
} // namespace

const QStringList& LineSummaryMigration() {
    static const QStringList statements = {
        QStringLiteral("CREATE TABLE line_days ("
                       " day date NOT NULL, model TEXT NOT NULL, station TEXT NOT NULL,"
                       " all_runs INTEGER NOT NULL," // every run, a reference unit's too
                       " runs_with_frames INTEGER NOT NULL,"
                       " frames_received BIGINT NOT NULL,"
                       " runs INTEGER NOT NULL," // not marked as a reference unit's, by verdict:
                       " passed INTEGER NOT NULL, failed INTEGER NOT NULL, incomplete INTEGER NOT NULL,"
                       " PRIMARY KEY (day, model, station))"),
        QStringLiteral("CREATE TABLE line_day_steps ("
                       " day date NOT NULL, model TEXT NOT NULL, station TEXT NOT NULL, step TEXT NOT NULL,"
                       " fails INTEGER NOT NULL,"
                       " PRIMARY KEY (day, model, station, step))"),
        QStringLiteral("CREATE TABLE line_day_counters ("
                       " day date NOT NULL, model TEXT NOT NULL, station TEXT NOT NULL, name TEXT NOT NULL,"
                       " total BIGINT NOT NULL,"
                       " total_with_frames BIGINT NOT NULL," // over the runs that counted their frames
                       " PRIMARY KEY (day, model, station, name))"),
        // home_day and home_station are those of the unit's first run; the verdicts its PASS or
        // FAIL runs' in the order they were made (none when it has none); the reference runs of
        // its context are none of its runs.
        QStringLiteral("CREATE TABLE line_units ("
                       " serial_number TEXT NOT NULL, model TEXT NOT NULL,"
                       " home_day date NOT NULL, home_station TEXT NOT NULL,"
                       " min_day date NOT NULL, max_day date NOT NULL,"
                       " stations INTEGER NOT NULL," // how many stations tested it
                       " first_verdict TEXT, second_verdict TEXT, last_verdict TEXT,"
                       " PRIMARY KEY (serial_number, model))"),
        // The units all of whose runs are in a period; those whose runs straddle one of its ends.
        QStringLiteral("CREATE INDEX line_units_by_days ON line_units (min_day, max_day)"),
        QStringLiteral(
            "CREATE INDEX line_units_span ON line_units USING gist (daterange(min_day, max_day, '[]'))"),
        Rebuild(),
        Trigger(),
        QStringLiteral(
            "DO $body$ BEGIN EXECUTE format('ALTER FUNCTION line_summary_add_run() SET search_path ="
            " %I, pg_temp', current_schema()); END $body$"),
        QStringLiteral("REVOKE ALL ON FUNCTION line_summary_add_run() FROM PUBLIC"),
        QStringLiteral("REVOKE ALL ON FUNCTION line_summary_rebuild() FROM PUBLIC"),
        QStringLiteral("CREATE CONSTRAINT TRIGGER line_summary_of_run AFTER INSERT ON runs"
                       " DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION line_summary_add_run()"),
        QStringLiteral("SELECT line_summary_rebuild()"),
    };
    return statements;
}

const char* const LineSummaryTables = "line_days, line_day_steps, line_day_counters, line_units";

namespace {
enum class SumsKept { No, Readable, Denied };

SumsKept SumsOf(QSqlDatabase& db) {
    if (!IsLineServer(db) || RecordSchemaVersionOf(db) < LineSummarySchemaVersion) return SumsKept::No;
    QSqlQuery query(db);
    const bool readable = query.exec(QStringLiteral("SELECT has_table_privilege('line_days', 'SELECT') AND"
                                                    " has_table_privilege('line_day_steps', 'SELECT') AND"
                                                    " has_table_privilege('line_day_counters', 'SELECT') AND"
                                                    " has_table_privilege('line_units', 'SELECT')")) &&
                          query.next() && query.value(0).toBool();
    return readable ? SumsKept::Readable : SumsKept::Denied;
}
} // namespace

bool KeepsLineSummary(QSqlDatabase& db) {
    return SumsOf(db) == SumsKept::Readable;
}

bool LineSummaryDenied(QSqlDatabase& db) {
    return SumsOf(db) == SumsKept::Denied;
}

TRunWhere LineSumsWhere(const TRunFilter& filter, const QString& alias) {
    TRunFilter sums;
    sums.model = filter.model;
    sums.station = filter.station;
    sums.fromDay = filter.fromDay;
    sums.toDay = filter.toDay;
    return RunFilterWhere(sums, alias, VerdictTerm::Left);
}
