#!/usr/bin/env bash
# Writes the seed corpora of fuzz_link and fuzz_settings from real line traffic and real settings
# files, so that the fuzzer starts from set-ups, key reports and acknowledgements the station
# meets, not from nothing.
#
#   tools/make-fuzz-seeds.sh [BUILD-DIR]      (default build/; needs its velmar-frames)
#
# Line bytes are framed by velmar-frames, the station's own encoder. A link seed is the input of
# fuzz/fuzz_link.cpp: the model, the link state to start from and the peer (kind, parameters,
# credit, repeats), then operations, each a code and its bytes:
#   04 N BYTES   line bytes from the unit       03 T     T x 100 ms pass
#   0A R S       the peer answers for R rounds, S ms apart
#   06 ...       a command (here: 01 00 00 04 = the LEDs set to 1)
#   0B 01        Start pressed again
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
frames="$build/velmar-frames"
[ -x "$frames" ] || { echo "no $frames: build first" >&2; exit 1; }

link="$here/fuzz/corpus/link"
settings="$here/fuzz/corpus/settings"
mkdir -p "$link" "$settings"

# Hex text ("16 10 02 ...") to bytes on standard output.
bytes() { local h; for h in $*; do printf "\\x$h"; done; }
# A long or head frame from the unit as a line-bytes operation.
line() {
    local hex n
    hex=$("$frames" encode "$1" "${@:2}")
    n=$(wc -w <<< "$hex")
    bytes 04 "$(printf '%02X' "$n")" $hex
}

request_0E01=(01 0E 01 01)
ack1=(02 01 01 00)
ack2=(02 02 01 00)
identity_larch=(04 01 01 00 00 B5 00 00 00 03 03 02 03)
key5_press=(04 02 01 00 00 C1 00 00 00 02 05 00)
key5_release=(04 03 01 00 00 C1 00 00 00 02 05 01)
# The same as the first and second transfers of a set-up.
key5_press_first=(04 01 01 00 00 C1 00 00 00 02 05 00)
key5_release_second=(04 02 01 00 00 C1 00 00 00 02 05 01)
volume=(04 04 01 00 00 3B 00 00 00 01 10)
converse() { bytes 0A "$1" "$2"; }

# A Larch set up by its request, its identity and one key pressed and released, acknowledged.
{
    bytes 04 00 00 0E 01 01 00
    line long "${request_0E01[@]}"
    line long "${request_0E01[@]}"
    line long "${ack1[@]}"
    line long "${identity_larch[@]}"
    line long "${key5_press[@]}"
    line long "${ack2[@]}"
    line long "${key5_release[@]}"
    line long "${volume[@]}"
    bytes 03 05
    converse 20 0A
} > "$link/larch_setup_keys"

# A unit that answers our request with an acknowledge, before and after Start is pressed again.
{
    bytes 02 00 00 0E 01 01 00
    converse 3F 05
    bytes 0B 01
    converse 3F 05
    bytes 03 0A
    converse 3F 32
} > "$link/unit_acknowledges_request"

# One request with lower parameters, then a unit that keeps its own and answers every request.
{
    bytes 03 00 01 0E 01 01 00
    line long 01 00 00 01
    converse 3F 14
    bytes 03 FF
    converse 3F 32
} > "$link/unit_keeps_parameters"

# Acknowledgements repeated, transfers of the unit's own crossing ours, commands waiting.
{
    bytes 04 00 02 0E 01 01 03
    line long "${request_0E01[@]}"
    line long "${ack1[@]}"
    bytes 06 01 00 00 04
    bytes 06 02 00 00 04
    line long "${ack1[@]}"
    converse 3F 0A
    bytes 06 03 00 00 04
    converse 3F 64
} > "$link/repeated_acknowledgements"

# Set up by the unit's request alone (no credit), its transfers keeping supervision content.
{
    bytes 04 00 01 0E 01 00 00
    line long "${request_0E01[@]}"
    line long "${request_0E01[@]}"
    bytes 06 01 00 00 04
    line long "${key5_press_first[@]}"
    bytes 03 50
    line long "${key5_release_second[@]}"
    bytes 03 50
} > "$link/credit_never_granted"

# The Aspen's head link: a key, our command repeated until the head acknowledgement.
{
    bytes 01 00 00 0E 01 01 00
    line head 05 00 85
    bytes 03 01
    line head 06
    line head 05 00 05
    bytes 03 03
} > "$link/aspen_head_keys"

# Settings files as the station writes them (the COM index, little-endian, and 28 reserved
# bytes), and the damaged ones it meets: empty, cut short, an index out of range, too long.
zeros28=$(printf '00 %.0s' $(seq 28))
for i in 0 1 2 3; do bytes "0$i" 00 00 00 $zeros28 > "$settings/com$((i + 1)).dat"; done
: > "$settings/empty.dat"
bytes 01 00 > "$settings/cut_short.dat"
bytes 07 00 00 80 $zeros28 > "$settings/index_out_of_range.dat"
bytes 02 00 00 00 $zeros28 FF FF FF FF > "$settings/too_long.dat"
echo "seeds in $link and $settings"
