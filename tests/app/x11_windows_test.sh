#!/usr/bin/env bash
# The station's windows as the window system shows them, on a real X server: every caption reads
# exactly as the station names it (no application suffix), at scale 1 and 1.5.
#
#   x11_windows_test.sh BUILD_DIR [PICTURES_DIR]
#
# Runs itself on an X server of its own (tools/with-xvfb.sh). With PICTURES_DIR, a picture of each window is saved there.
set -euo pipefail
script=$(readlink -f "$0")
build=$(cd "$1" && pwd)
pictures=${2:-}
if [[ -z ${VELMAR_X11_TEST_INNER:-} ]]; then
    VELMAR_X11_TEST_INNER=1 exec "$(dirname "$script")/../../tools/with-xvfb.sh" -s 1280x1024x24 "$script" "$@"
fi
export GRAB=$build/velmar-grab-window
source "$(dirname "$script")/../../tools/station-x11.sh"
unset QT_QPA_PLATFORM

work=$(mktemp -d)
pid=
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# No port of this machine is ever opened: every COMN leads nowhere.
cd "$work"
for n in 1 2 3 4; do ln -s "$work/no-device-$n" "COM$n"; done
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$work/runtime"

failures=0
expect_title() { # expect_title ID TITLE
    local shown
    shown=$(x11_title "$1")
    if [[ $shown != "$2" ]]; then
        echo "FAIL (scale $scale): the window system shows \"$shown\", expected \"$2\"" >&2
        failures=$((failures + 1))
    else
        echo "ok (scale $scale): \"$shown\""
    fi
}
picture() { # picture ID NAME
    [[ -n $pictures ]] && x11_grab "$1" "$pictures/$2-$scale.png"
    return 0
}

for scale in 1 1.5; do
    QT_SCALE_FACTOR=$scale "$build/velmar-tester" &
    pid=$!
    main=$(x11_window "Velmar Factory Tester") || { echo "FAIL: no main window" >&2; exit 1; }
    sleep 0.5
    expect_title "$main" "Velmar Factory Tester"
    picture "$main" main-larch
    x11_keys "$main" alt+o s
    setup=$(x11_window "Setup") || { echo "FAIL: Options, Setup opened no window" >&2; exit 1; }
    expect_title "$setup" "Setup"
    picture "$setup" setup
    # Debug Mode is the fourth control in tab order; Escape then leaves it on.
    x11_keys "$setup" Tab Tab Tab space Escape
    x11_keys "$main" alt+o m
    monitor=$(x11_window "Serial Monitor") || { echo "FAIL: Options, Serial Monitor opened no window" >&2; exit 1; }
    expect_title "$monitor" "MAP27 Serial Monitor"
    picture "$monitor" monitor
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
done
((failures == 0))
