#!/usr/bin/env bash
# Runs a command on an X server of its own and stops the server after it:
#
#   with-xvfb.sh [-s WIDTHxHEIGHTxDEPTH] COMMAND [ARGS...]
#
# Xvfb picks a free display itself and names it (-displayfd), so any number of these run side by
# side; xvfb-run -a can hand one display to two servers started at the same moment, and the
# command of the one that lost then talks to the other's server until that one goes.
set -euo pipefail
screen=1280x1024x24
if [[ ${1:-} == -s ]]; then
    screen=$2
    shift 2
fi
[[ $# -gt 0 ]] || { echo "usage: with-xvfb.sh [-s WIDTHxHEIGHTxDEPTH] COMMAND [ARGS...]" >&2; exit 2; }

dir=$(mktemp -d)
xvfb=
cleanup() {
    if [[ -n $xvfb ]]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
trap "exit 143" TERM INT
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
xvfb=$!
for ((tries = 0; tries < 200; tries++)); do
    [[ -s $dir/display ]] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
done
if [[ ! -s $dir/display ]]; then
    echo "with-xvfb: Xvfb did not start:" >&2
    cat "$dir/log" >&2
    exit 1
fi
export DISPLAY=:$(head -n 1 "$dir/display")
unset WAYLAND_DISPLAY
status=0
"$@" || status=$?
exit "$status"
