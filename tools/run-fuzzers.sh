#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given number of seconds each, from its seed
# corpus in fuzz/corpus/<name> (if any) and a working corpus in <build>/corpus/<name>.
set -euo pipefail
build="${1:-build-fuzz}"
seconds="${2:-60}"
here="$(cd "$(dirname "$0")/.." && pwd)"
status=0
for f in "$build"/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    name="$(basename "$f")"
    seeds="$here/fuzz/corpus/${name#fuzz_}"
    work="$build/corpus/${name#fuzz_}"
    mkdir -p "$work"
    echo "== $name for ${seconds}s"
    args=("$work")
    [ -d "$seeds" ] && args+=("$seeds")
    if ! "$f" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "${args[@]}" 2> "$build/$name.log"; then
        echo "$name FAILED: see $build/$name.log"
        status=1
    fi
    grep -E '^(stat::number_of_executed_units|#[0-9]+.*DONE)' "$build/$name.log" | tail -2 || true
done
exit $status
