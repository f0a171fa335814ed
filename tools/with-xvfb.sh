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
# -noreset: by default the server resets whenever its last client goes, and a client that connects
# while it does (the next station as the previous one is stopped, or one starting as an xdotool
# call ends) is dropped with "could not connect to display"; under load that window is wide.
# The display number comes through a pipe that is read until Xvfb writes it, once it is ready
# for clients, or exits: no polling, no limit that a busy machine can overrun.
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
xvfb=$!
display=
read -r display <"$dir/display" || true
if [[ ! $display =~ ^[0-9]+$ ]]; then
    echo "with-xvfb: Xvfb did not start:" >&2
    cat "$dir/log" >&2
    exit 1
fi
export DISPLAY=:$display
unset WAYLAND_DISPLAY
status=0
"$@" || status=$?
if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "with-xvfb: the X server on $DISPLAY stopped before the command ended:" >&2
    cat "$dir/log" >&2
    ((status != 0)) || status=1
fi
exit "$status"
