#!/usr/bin/env bash
# The line's view as a demonstration: a PostgreSQL server of its own in a temporary folder
# (listening only on a Unix socket there), a few days of generated runs and three benches'
# state stored in it, a station against the unit simulator (headless, under Xvfb) saving a few
# runs of its own, and velmar-line reading it on 127.0.0.1, printing the address to open:
#
#   line/run-line.sh [BUILD_DIR]
#
# PORT=8081 picks another port (0: a free one). Ctrl-C ends it and removes the folder.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
line=$build/velmar-line
sample=$build/velmar-line-sample
for program in "$line" "$sample"; do
    if [[ ! -x $program ]]; then
        echo "run-line: $program is missing; build it first (cmake --build $build --target velmar-line velmar-line-sample)" >&2
        exit 1
    fi
done
bin=/usr/lib/postgresql/15/bin
[[ -x $bin/initdb ]] || { echo "run-line: no PostgreSQL server programs in $bin (apt install postgresql)" >&2; exit 1; }

folder=$(mktemp -d /tmp/velmar-line-XXXXXX)
as_server=()
if [[ $(id -u) == 0 ]]; then # the server will not run as root
    chown postgres:postgres "$folder"
    as_server=(runuser -u postgres --)
fi
pid=
station=
cleanup() {
    [[ -n $station ]] && kill "$station" 2>/dev/null || true
    [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
    "${as_server[@]}" "$bin/pg_ctl" -D "$folder/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$folder"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"${as_server[@]}" "$bin/initdb" -D "$folder/data" -A trust -U postgres --no-sync -E UTF8 >/dev/null
"${as_server[@]}" "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -o "-k $folder -c listen_addresses=''" start >/dev/null
"${as_server[@]}" "$bin/createdb" -h "$folder" -U postgres velmar
address="host=$folder dbname=velmar user=postgres"
"$sample" --server "$address" --days "${DAYS:-5}" --units "${UNITS:-40}"
echo "run-line: the line's server is in $folder; velmar-records --server \"$address\" list shows its runs"
"$line" --config /dev/null --server "$address" --listen "127.0.0.1:${PORT:-8080}" &
pid=$!
# A station against the unit simulator, headless, saving a few runs to the same server.
if [[ -x $build/velmar-tester && -x $build/velmar-unitsim ]] && command -v Xvfb >/dev/null &&
    command -v xdotool >/dev/null; then
    mkdir -p "$folder/station"
    "$(dirname "$(readlink -f "$0")")/run-line-station.sh" "$build" "$address" "$folder/station" "${STATION_UNITS:-3}" \
        >"$folder/station.log" 2>&1 &
    station=$!
    echo "run-line: a station (a Larch on the simulator, under Xvfb) saves ${STATION_UNITS:-3} runs; its log is $folder/station.log"
else
    echo "run-line: no station (it needs velmar-tester, velmar-unitsim, Xvfb and xdotool): the benches are generated"
fi
wait "$pid"
