#!/usr/bin/env bash
# The station of the line's demonstration: the station and the unit simulator (a Larch) in a
# scratch folder, on an X server of their own (Xvfb), saving to the demonstration's server. A
# short scripted session repeats as an operator would: Start, the unit's identity, a few keys,
# the serial number scanned, Save (its INCOMPLETE verdict confirmed), the next unit. The line's
# view shows the bench live and each saved run.
#
#   line/run-line-station.sh BUILD_DIR SERVER-ADDRESS FOLDER [UNITS]
#
# Run by line/run-line.sh; the station stays up after its last unit until it is killed.
set -euo pipefail
script=$(readlink -f "$0")
build=$(cd "$1" && pwd)
address=$2
folder=$3
units=${4:-3}
tools=$(cd "$(dirname "$script")/../tools" && pwd)

if [[ -z ${VELMAR_UNDER_XVFB:-} ]]; then
    VELMAR_UNDER_XVFB=1 exec "$tools/with-xvfb.sh" -s 1280x1024x24 "$script" "$@"
fi

export GRAB=$build/velmar-grab-window
mkdir -p "$folder/records"
cd "$folder"
rm -f COM1 COM2 COM3 COM4 SU52841.dat commands sim.log
for n in 2 3 4; do ln -s "$folder/no-such-device-$n" "COM$n"; done
# The records go to the demonstration's server, the files to records/ without asking.
printf '[records]\nserver="%s"\n' "$address" >VelmarRecords.ini
printf '%s\n' "$folder/records" >TestRecordFolder.txt
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

mkfifo commands
"$build/velmar-unitsim" --model larch --link COM1 <commands >sim.log 2>&1 &
pids+=($!)
exec 4>commands
for _ in $(seq 100); do [[ -L COM1 ]] && break; sleep 0.1; done
source "$tools/station-x11.sh"
"$build/velmar-tester" >station.log 2>&1 &
pids+=($!)
main=$(x11_window "Velmar Factory Tester") || { echo "run-line-station: the station showed no window" >&2; exit 1; }
sleep 0.5
x11_keys "$main" alt+s # Start
for _ in $(seq 200); do grep -q "LINK UP" sim.log && break; sleep 0.1; done
for unit in $(seq "$units"); do
    sleep 1.5 # the identity and the station's answers to it
    for key in 5 7 20 1 2; do
        echo "press $key" >&4
        sleep 0.4
        echo "release $key" >&4
        sleep 0.4
    done
    serial=$(printf 'L%s-%03d' "$(date +%y%m%d)" "$unit")
    xdotool type --delay 40 "$serial"
    x11_keys "$main" Return ctrl+s
    sleep 1
    # Saved though INCOMPLETE: the question's own box answers.
    box=$(x11_window "Save Test Record" 10) && x11_keys "$box" alt+y
    echo "run-line-station: saved $serial"
    sleep 3
    echo "identity" >&4 # the next unit announces itself
done
# The bench stays live (its link up, its next unit on test) until the demonstration ends.
wait "${pids[@]}"
