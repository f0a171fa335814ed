-- A year of a line on its server: a million runs over three benches and four models, every tenth
-- run the retest of a unit that failed, ten steps a run, three link counters a run, a repair
-- before a hundredth of the retests. Made on the server itself (not through the store): the
-- benchmark of the line's view measures the view, not the loading.
\set ON_ERROR_STOP on
SET synchronous_commit = off;
-- The server's sums are made once at the end (line_summary_rebuild), not by the trigger run by run.
ALTER TABLE runs DISABLE TRIGGER line_summary_of_run;
CREATE TEMP TABLE g AS
SELECT n,
       CASE WHEN n % 10 = 0 THEN n - 1 ELSE n END AS unit,
       timestamptz '2026-01-01 05:00:00+00' + (n * interval '31.5 seconds') AS at
FROM generate_series(1, 1000000) AS n;
CREATE TEMP TABLE r AS
SELECT n, unit, at,
       'R' || lpad(n::text, 8, '0') AS run_id,
       (ARRAY['A', 'B', 'C', 'L'])[1 + unit % 4] || lpad(unit::text, 8, '0') AS serial,
       (ARRAY['Aspen', 'Birch', 'Cedar', 'Larch'])[1 + unit % 4] AS model,
       'bench-' || (1 + n % 3) || ':COM1' AS station,
       CASE WHEN n % 101 = 0 THEN 'INCOMPLETE'
            WHEN n % 10 = 9 OR n % 37 = 0 THEN 'FAIL' ELSE 'PASS' END AS verdict
FROM g;
INSERT INTO runs (run_id, serial_number, model, unit_version, operator, station, station_version, started,
                  ended, started_utc, day, verdict)
SELECT run_id, serial, model, 'V2.03', 'anna', station, '1.0.0',
       to_char(at AT TIME ZONE '+01:00', 'YYYY-MM-DD"T"HH24:MI:SS.MS') || '+01:00',
       to_char((at + interval '4 minutes') AT TIME ZONE '+01:00', 'YYYY-MM-DD"T"HH24:MI:SS.MS') || '+01:00',
       at, (at AT TIME ZONE '+01:00')::date, verdict
FROM r;
INSERT INTO steps (run_id, position, name, kind, result, detail, at)
SELECT r.run_id, p, 'Key ' || p, 'key',
       CASE WHEN r.verdict = 'FAIL' AND p = r.n % 10 THEN 'failed'
            WHEN r.verdict = 'INCOMPLETE' AND p = 9 THEN 'untested' ELSE 'passed' END,
       CASE WHEN r.verdict = 'FAIL' AND p = r.n % 10 THEN 'operator answered no' ELSE '' END,
       to_char((r.at + p * interval '5 seconds') AT TIME ZONE '+01:00', 'YYYY-MM-DD"T"HH24:MI:SS.MS') || '+01:00'
FROM r CROSS JOIN generate_series(0, 9) AS p;
INSERT INTO run_counters (run_id, name, value)
SELECT run_id, c.name, CASE c.name WHEN 'frames_received' THEN 2000 + n % 3000
                                   WHEN 'full_link_resets' THEN (n % 17 = 0)::int
                                   ELSE n % 4 END
FROM r CROSS JOIN (VALUES ('frames_received'), ('full_link_resets'), ('dropped_bad_frame_check')) AS c (name);
INSERT INTO repairs (repair_id, serial_number, failed_run_id, code, parts, technician, note, station, at, at_utc)
SELECT run_id || '-repair', serial, run_id, 'R12', 'keypad', 'tom', '', 'rework-1:repair',
       to_char((at + interval '10 minutes') AT TIME ZONE '+01:00', 'YYYY-MM-DD"T"HH24:MI:SS.MS') || '+01:00',
       at + interval '10 minutes'
FROM r WHERE n % 1000 = 9;
INSERT INTO station_status (station, station_version, model, serial_number, run_id, steps_passed, steps_failed,
                            steps_total, link_state, verdict, saved, updated_utc)
SELECT 'bench-' || b || ':COM1', '1.0.0', 'Larch', 'L99999999', 'R99999999', 5, 0, 10, 'Link up',
       'INCOMPLETE', 0, to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"')
FROM generate_series(1, 3) AS b;
ALTER TABLE runs ENABLE TRIGGER line_summary_of_run;
\timing on
SELECT line_summary_rebuild();
\timing off
ANALYZE;
