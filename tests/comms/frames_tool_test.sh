#!/bin/sh
# The frame tool on the line examples: encoding, decoding through the receivers, bad arguments.
tool="$1"
fail=0
check() { # expected actual what
    if [ "$1" != "$2" ]; then echo "FAIL $3: expected [$1] got [$2]"; fail=1; fi
}
check "16 10 02 01 0E 01 01 10 03 8A 09" "$("$tool" encode long 01 0E 01 01)" "encode long"
check "16 10 02 04 01 01 00 10 10 10 03 D1 2A" "$("$tool" encode long 04 01 01 00 10)" "encode long with DLE"
check "16 10 02 06" "$("$tool" encode head 06)" "encode head ack"
check "16 10 02 05 01 02 30" "$("$tool" encode head 05 01 02)" "encode head data"
got=$(printf '16 10 02 01 0E 01 01 10 03 8A 09 16 10 02 10 03 B3 8E 16 10 02 10 03 B3 8F' |
    "$tool" decode long --hex | tr '\n' '|')
check "01 0E 01 01        ||" "$got" "decode long (good, empty, bad check)"
got=$(printf '\026\020\002\006\026\020\002\005\001\002\061' | "$tool" decode head | tr '\n' '|')
check "06 |" "$got" "decode head raw"
# With --verbose each rejected frame is named with the receiver's reason, the counters follow,
# and the exit status tells a bad frame from no frame.
got=$(printf '16 10 02 01 0E 01 01 10 03 8A 09 16 10 02 10 03 B3 8F 16 10 02 10 05' |
    "$tool" decode long --hex --verbose | tr '\n' '|')
check "01 0E 01 01        |rejected at byte 17: bad frame check|rejected at byte 22: bad byte after DLE|counters: frames received 1, bad frame check 1, bad byte after DLE 1, overlong frame 0, ring full 0, bad head frame kind 0, bad head checksum 0|" "$got" "decode long --verbose"
printf '16 10 02 05 01 02 31' | "$tool" decode head --hex --verbose >/dev/null; check 1 $? "verbose status on a bad frame"
printf '16 10 02 06' | "$tool" decode head --hex --verbose >/dev/null; check 0 $? "verbose status on good frames"
printf '16 10 02 05 01' | "$tool" decode head --hex --verbose | grep -q "incomplete frame"; check 0 $? "verbose on a cut frame"
"$tool" --help | grep -q "^usage: velmar-frames"; check 0 $? "help text"
"$tool" --help >/dev/null; check 0 $? "help status"
"$tool" decode long --help >/dev/null; check 0 $? "help after a command"
"$tool" encode long 0G 2>/dev/null; check 2 $? "bad hex"
"$tool" decode middle 2>/dev/null; check 2 $? "bad format"
"$tool" 2>/dev/null; check 2 $? "no arguments"
exit $fail
