#!/usr/bin/env bash
# Writes the seed corpora of fuzz_link and fuzz_settings from real line traffic and real settings
# files (and what may stand at the settings file's name), so that the fuzzer starts from set-ups,
# key reports and acknowledgements the station meets, not from nothing.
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
# bytes), and the damaged ones it meets: empty, cut short, an index out of range, too long. A
# settings seed begins with what stands at the file's name (kind | links-1 << 3 | relative 0x20:
# 00 a file, 01 none, 02 links to a file, 03 links leading nowhere, 04 a loop of links, 05 a FIFO,
# 06 a folder, 07 links to a FIFO) and the file's mode (00 0644, 01 0600, 02 0444, 03 0640).
zeros28=$(printf '00 %.0s' $(seq 28))
rm -f "$settings"/*
for i in 0 1 2 3; do bytes 00 00 "0$i" 00 00 00 $zeros28 > "$settings/com$((i + 1)).dat"; done
bytes 00 00 > "$settings/empty.dat"
bytes 00 01 01 00 > "$settings/cut_short.dat"
bytes 00 02 07 00 00 80 $zeros28 > "$settings/index_out_of_range.dat"
bytes 00 03 02 00 00 00 $zeros28 FF FF FF FF > "$settings/too_long.dat"
bytes 01 00 > "$settings/missing.dat"
bytes 1A 00 03 00 00 00 $zeros28 > "$settings/three_links_to_file.dat"
bytes 22 02 01 00 00 00 $zeros28 > "$settings/relative_link_read_only.dat"
bytes 0B 00 > "$settings/two_links_nowhere.dat"
bytes 0C 00 > "$settings/loop_of_two.dat"
bytes 05 00 > "$settings/fifo.dat"
bytes 06 00 > "$settings/folder.dat"
bytes 27 00 > "$settings/relative_link_to_fifo.dat"
echo "seeds in $link and $settings"
