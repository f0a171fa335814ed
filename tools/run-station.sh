#!/usr/bin/env bash
# Runs the station against the unit simulator playing a Larch on COM1, in a scratch working
# folder (BUILD_DIR/run), so that a new user sees a live link:
#
#   tools/run-station.sh BUILD_DIR
#
# With a display, the station's window opens and the simulator runs in this terminal: press
# Start in the station, then type simulator commands here (press 5, release 5, volume 3, show,
# quit). Leaving either program ends both.
#
# Without a display (no DISPLAY and no WAYLAND_DISPLAY) the same runs under Xvfb with a short
# scripted session: this script presses Start in the real window from outside (xdotool), the
# simulator reports its identity and a few keys, a picture of the station's window is saved
# to BUILD_DIR/station.png, the station is closed, then the simulator, and what the simulator
# printed is shown.
set -euo pipefail

script=$(readlink -f "$0")
build=$(cd "${1:-build}" && pwd)
tester=$build/velmar-tester
sim=$build/velmar-unitsim
export GRAB=$build/velmar-grab-window
for program in "$tester" "$sim" "$GRAB"; do
    if [[ ! -x $program ]]; then
        echo "run-station: $program is missing; build it first (make build)" >&2
        exit 1
    fi
done

run=$build/run
mkdir -p "$run"
cd "$run"
# Qt's programs want a runtime folder of the user's own; a shell without a login session has none.
if [[ -z ${XDG_RUNTIME_DIR:-} || ! -d ${XDG_RUNTIME_DIR:-} ]]; then
    export XDG_RUNTIME_DIR=$run/runtime
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
fi
# The station finds its port through COM1 here; never let it fall back to a real serial port.
rm -f COM1 COM2 COM3 COM4 SU52841.dat
for n in 2 3 4; do ln -s "$run/no-such-device-$n" "COM$n"; done

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

wait_for() { # wait_for SECONDS COMMAND...: polls every 0.1 s
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

if [[ -z ${VELMAR_UNDER_XVFB:-} && ( -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ) ]]; then
    exec 3<&0
    "$sim" --model larch --link COM1 <&3 &
    pids+=($!)
    wait_for 10 test -L COM1 || { echo "run-station: the simulator made no COM1" >&2; exit 1; }
    "$tester" &
    pids+=($!)
    echo "run-station: press Start in the station; type simulator commands here (quit to end)."
    wait -n "${pids[@]}" || true
    exit 0
fi

if [[ -z ${VELMAR_UNDER_XVFB:-} ]]; then
    command -v Xvfb >/dev/null || { echo "run-station: no display and no Xvfb" >&2; exit 1; }
    echo "run-station: no display; running a scripted session under Xvfb"
    VELMAR_UNDER_XVFB=1 exec "$(dirname "$script")/with-xvfb.sh" -s 1024x768x24 "$script" "$build"
fi

# The scripted session, inside Xvfb.
picture=$build/station.png
rm -f "$picture" commands sim.log
mkfifo commands
"$sim" --model larch --link COM1 <commands >sim.log 2>&1 &
pids+=($!)
exec 4>commands # keeps the simulator's input open between commands
wait_for 10 test -L COM1 || { echo "run-station: the simulator made no COM1" >&2; exit 1; }

source "$(dirname "$script")/station-x11.sh"
"$tester" &
tester_pid=$!
pids+=($tester_pid)
main=$(x11_window "Velmar Factory Tester") || { echo "run-station: the station showed no window" >&2; exit 1; }
sleep 0.5
x11_keys "$main" alt+s # Start
if ! wait_for 20 grep -q "LINK UP" sim.log; then
    echo "run-station: the link did not come up; simulator said:" >&2
    cat sim.log >&2
    exit 1
fi
sleep 1 # the identity report and the station's answers to it
for key in 5 7 20; do
    echo "press $key" >&4
    sleep 0.3
    echo "release $key" >&4
    sleep 0.3
done
echo "volume 4" >&4
sleep 0.5
x11_grab "$main" "$picture"
echo "show" >&4
sleep 0.3
# The station first: with the simulator gone first it would report its port lost.
kill "$tester_pid" 2>/dev/null || true
wait "$tester_pid" 2>/dev/null || true
echo "quit" >&4
exec 4>&-
wait "${pids[0]}" 2>/dev/null || true
cat sim.log
if [[ -s $picture ]]; then
    echo "run-station: picture of the station saved to $picture"
else
    echo "run-station: the station saved no picture" >&2
    exit 1
fi
