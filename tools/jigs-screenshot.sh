#!/usr/bin/env bash
# A picture of the station with several jigs, each on a simulated unit of its own (a Larch on
# COM1, then a Birch, a Cedar and an Aspen), on a 1920x1080 X server of its own with a window
# manager, so that the captions are drawn as an operator sees them. Prints each window's title.
#
#   tools/jigs-screenshot.sh BUILD_DIR JIGS FILE.png
set -euo pipefail
script=$(readlink -f "$0")
build=$(cd "$1" && pwd)
jigs=$2
out=$(readlink -f "$3")
if [[ -z ${VELMAR_JIGS_SHOT_INNER:-} ]]; then
    VELMAR_JIGS_SHOT_INNER=1 exec "$(dirname "$script")/with-xvfb.sh" -s 1920x1080x24 "$script" "$@"
fi
export GRAB=$build/velmar-grab-window
source "$(dirname "$script")/station-x11.sh"
unset QT_QPA_PLATFORM

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$work/runtime"

# A window manager that places windows where the station asks, without asking the operator.
printf '%s\n' 'UsePPosition "on"' RandomPlacement 'TitleFont "fixed"' 'ResizeFont "fixed"' \
    'MenuFont "fixed"' 'IconFont "fixed"' 'IconManagerFont "fixed"' > twmrc
twm -f "$work/twmrc" > "$work/twm.log" 2>&1 &
pids+=($!)

models=(larch birch cedar aspen)
for ((n = 1; n <= jigs; n++)); do
    mkfifo "sim$n.in"
    "$build/velmar-unitsim" --model "${models[n - 1]}" --link "COM$n" < "sim$n.in" > "sim$n.out" 2>&1 &
    pids+=($!)
    exec {fd}> "sim$n.in" # held open: the simulator reads its commands from here
    for _ in $(seq 100); do [[ -L COM$n ]] && break; sleep 0.05; done
done
if ((jigs > 1)); then
    {
        echo "[jigs]"
        echo "size=$((jigs - 1))"
        for ((n = 2; n <= jigs; n++)); do echo "$((n - 1))\\ComPort=$n"; done
    } > VelmarJigs.ini
fi

"$build/velmar-tester" > tester.log 2>&1 &
pids+=($!)
ids=()
first=$(x11_window '^Velmar Factory Tester$')
ids+=("$first")
for ((n = 2; n <= jigs; n++)); do ids+=("$(x11_window "^Velmar Factory Tester - COM$n\$")"); done
sleep 1
# The Aspen does not announce itself: its button first. Then Start (Alt+S) on every jig.
if ((jigs == 4)); then
    xdotool windowactivate --sync "${ids[3]}" 2>/dev/null || true
    xdotool mousemove --window "${ids[3]}" 412 40 click 1 mousemove 0 0
fi
for id in "${ids[@]}"; do x11_keys "$id" alt+s; done
sleep 3
for id in "${ids[@]}"; do echo "window $id: \"$(x11_title "$id")\""; done
root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
"$GRAB" "$root" "$out"
echo "saved $out"
