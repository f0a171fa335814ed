#!/usr/bin/env bash
# The line's view over a year of a line (a million runs) on a PostgreSQL server of its own: each
# page's JSON answer timed beside the same SQL run directly (the floor: the statements the answer
# ran, taken from the server's log and run again through psql), the query plans of the answers'
# statements (EXPLAIN ANALYZE), and the first paint of each page in headless Chromium. Outside
# ctest and .ci/run: the database is several gigabytes and takes minutes to make.
#   bench/line/line-benchmark.sh [BUILD-DIR] [--keep]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
keep=${2:-}
bin=/usr/lib/postgresql/15/bin
dir=$(mktemp -d /tmp/velmar-line-bench-XXXXXX)
as_server() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
[ "$(id -u)" = 0 ] && chown postgres:postgres "$dir"
stop() {
    [ -n "${line_pid:-}" ] && kill "$line_pid" 2>/dev/null || true
    as_server "$bin/pg_ctl" -D "$dir/data" -w stop -m fast >/dev/null 2>&1 || true
    [ "$keep" = --keep ] || rm -rf "$dir"
}
trap stop EXIT
as_server "$bin/initdb" -D "$dir/data" -A trust -U postgres --no-sync -E UTF8 >/dev/null
as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/log" -w -t 60 \
    -o "-k $dir -c listen_addresses='' -c fsync=off -c shared_buffers=1GB -c work_mem=64MB" start >/dev/null
address="host=$dir dbname=postgres user=postgres"
psql=(psql -X -q -h "$dir" -U postgres -d postgres -v ON_ERROR_STOP=1)

"${psql[@]}" -c "CREATE ROLE velmar_bench"
"$build/velmar-records" init-server --server "$address" >/dev/null
start=$(date +%s.%N)
"${psql[@]}" -f "$here/million-runs.sql"
echo "made: $("${psql[@]}" -At -c "SELECT count(*) FROM runs") runs, $("${psql[@]}" -At -c "SELECT count(*) FROM steps") steps, \
$("${psql[@]}" -At -c "SELECT pg_size_pretty(pg_database_size('postgres'))") in $(printf '%.0f' "$(echo "$(date +%s.%N) - $start" | bc)") s"

"$build/velmar-line" --server "$address" --listen 127.0.0.1:0 >"$dir/line.out" 2>"$dir/line.err" &
line_pid=$!
for _ in $(seq 100); do grep -q "listening on" "$dir/line.out" 2>/dev/null && break; sleep 0.1; done
url=$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$dir/line.out" | head -1)
[ -n "$url" ] || { echo "velmar-line did not start:"; cat "$dir/line.err"; exit 1; }
url=${url%/}

serial=$("${psql[@]}" -At -c "SELECT serial_number FROM runs WHERE run_id = 'R00500009'")
declare -A pages=(
    [now]="/api/now"
    [yield-month]="/api/yield?from=2026-06-01&to=2026-06-30"
    [yield-day]="/api/yield?from=2026-06-15&to=2026-06-15"
    [yield-station]="/api/yield?from=2026-06-01&to=2026-06-30&station=bench-1:COM1"
    [yield-year]="/api/yield?from=2026-01-01&to=2026-12-31"
    [failures-month]="/api/failures?from=2026-06-01&to=2026-06-30"
    [unit]="/api/unit/$serial"
    [run]="/api/run/R00500009"
    [health-month]="/api/health?from=2026-06-01&to=2026-06-30"
)
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
"${psql[@]}" -c "ALTER SYSTEM SET log_min_duration_statement = 0" -c "SELECT pg_reload_conf()" >/dev/null
printf '%-15s %10s %10s %7s\n' PAGE "ANSWER ms" "FLOOR ms" RATIO
for name in now yield-day yield-month yield-station yield-year failures-month unit run health-month; do
    path=${pages[$name]}
    curl -s -o /dev/null "$url$path" # warm
    before=$(wc -l <"$dir/log")
    curl -s -o /dev/null "$url$path"
    sleep 0.2
    tail -n +"$((before + 1))" "$dir/log" | sed -n 's/.*duration: [0-9.]* ms  statement: \(.*\)/\1;/p' >"$dir/$name.sql"
    answer=$(for _ in 1 2 3 4 5 6 7; do curl -s -o /dev/null -w '%{time_total}\n' "$url$path"; done | median)
    # The statements again, one session, each timed by psql from sending it to its last row.
    { echo '\timing on'; for _ in 1 2 3 4 5 6 7; do cat "$dir/$name.sql"; echo "SELECT 'run-end';"; done; } >"$dir/$name.timed"
    floor=$("${psql[@]}" -f "$dir/$name.timed" -o /dev/null | awk -v n="$(grep -c . "$dir/$name.sql")" '
        /^Time:/ { k++; if (k % (n + 1) != 0) run += $2; else { print run / 1000; run = 0 } }' | median)
    printf '%-15s %10.1f %10.1f %7.2f\n' "$name" "$(echo "$answer * 1000" | bc)" "$(echo "$floor * 1000" | bc)" \
        "$(echo "$answer / $floor" | bc -l)"
done
"${psql[@]}" -c "ALTER SYSTEM RESET log_min_duration_statement" -c "SELECT pg_reload_conf()" >/dev/null
echo
# The plans of the statements each answer ran (Qt's driver prepares them: each EXECUTE is
# explained after its PREPARE, in one session), the scans and the time of each.
for name in yield-month yield-station failures-month health-month; do
    echo "Plans of $name:"
    sed -e 's/^EXECUTE /EXPLAIN (ANALYZE, COSTS OFF, TIMING OFF, SUMMARY ON) EXECUTE /' "$dir/$name.sql" |
        "${psql[@]}" -f - 2>&1 | grep -E "Scan on|Execution Time|ERROR" | sed 's/^ */  /'
done
echo
echo "First paint and figures shown in headless Chromium (median of 5 fresh loads):"
"$build/bench/line_paint" "$url" / "/yield?from=2026-06-01&to=2026-06-30" "/failures?from=2026-06-01&to=2026-06-30" \
    "/unit/$serial" /run/R00500009 "/health?from=2026-06-01&to=2026-06-30"
