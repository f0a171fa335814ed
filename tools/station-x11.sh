# Shell functions that drive the station's real windows on an X display from outside, as an
# operator would, and read back what the window system shows. Source it; needs xdotool, xprop
# and velmar-grab-window (in the build folder, passed as GRAB).

# x11_window PATTERN [SECONDS]: the id of the visible window whose title matches PATTERN.
x11_window() {
    local pattern=$1 seconds=${2:-20} deadline id
    deadline=$((SECONDS + seconds))
    while ((SECONDS < deadline)); do
        id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1) || true
        if [[ -n $id ]]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# x11_title ID: the window's title as the window system has it (the EWMH name, else WM_NAME).
x11_title() {
    local line
    line=$(xprop -id "$1" _NET_WM_NAME 2>/dev/null)
    [[ $line == *=* ]] || line=$(xprop -id "$1" WM_NAME)
    line=${line#*= \"}
    echo "${line%\"}"
}

# x11_keys ID KEY...: focuses the window and types the keys (xdotool key names).
x11_keys() {
    local id=$1
    shift
    xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
    local key
    for key in "$@"; do
        xdotool key --clearmodifiers "$key"
        sleep 0.15
    done
}

# x11_grab ID FILE: a picture of the window as it is shown.
x11_grab() {
    "$GRAB" "$1" "$2"
}
