#!/usr/bin/env bash
# Breaks the link's rules one line at a time and shows which breaks the link tests catch.
#
#   tools/mutants.sh [NAME-PATTERN]      (JOBS=N: build jobs, 6 unless told)
#
# The sources (as they stand in the working tree) are copied to a scratch folder; each break is
# applied there alone, test_link is rebuilt and run, and the file is put back before the next.
# The working tree is never touched. A break that "SURVIVED" is a rule no test holds.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
pattern=${1:-}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmar-mutants.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# name | file | perl substitution over the whole file (-0: a pattern may span lines)
mutants=(
  "reset keeps the queue|comms/Com_lvl1.cpp|s/\n    jig\.LinkUp\(\)\.ClearQueue\(\);//"
  "reset leaves timer 2 running|comms/Com_lvl1.cpp|s/\n    RestartLinkTimer\(jig, 2, 0\);//"
  "second parameter never lowered|comms/Com_lvl1.cpp|s/\n    L\.LinkParam2 = peerParam2 < OwnLinkParam2 \? peerParam2 : OwnLinkParam2;//"
  "second parameter not carried|comms/Com_lvl1.cpp|s/\n    L\.LinkRequest\[3\] = L\.LinkParam2;//"
  "request while established ignored|comms/Com_lvl1_Handlers.cpp|s/(NegotiateLinkParameters\(jig, Frame\[2\], Frame\[3\]\);\n)\s*RestartSetUp\(jig\);\n/\$1/"
  "new set-up keeps the receive number|comms/Com_lvl1.cpp|s/\n    L\.NextRecvSeq = 1;//"
  "new set-up keeps the send number|comms/Com_lvl1.cpp|s/\n    L\.NextSendSeq = 1;//"
  "transfer one ahead restarts the set-up|comms/Com_lvl1_Handlers.cpp|s/static_cast<uint8_t>\(s - L\.NextRecvSeq\) == 1 \|\|//"
  "received transfer keeps supervision count|comms/Com_lvl1_Handlers.cpp|s/(const uint8_t s = Frame\[2\];)\n    L\.ActivityCount = SupervisionExpiries;/\$1/"
  "head link acts on supervision|comms/Com_lvl1.cpp|s/(    L\.SendCredit = 1;\n    HandleHeadLink\(jig\);)/    if (L.ActivityExpired) { FullLinkReset(jig); return; }\n\$1/"
  "trace after the answer|comms/COM_LVL00_Receivers.cpp|s/        TraceFrame\(jig, S\.CurrentFrame, false\);\n(.*?LinkStep\(jig\);\n)/\$1        TraceFrame(jig, S.CurrentFrame, false);\n/s"
  "more than one transfer in flight|comms/Com_lvl1_Handlers.cpp|s/ \|\| TransferOutstanding\(jig\)\) return;/) return;/"
  "repeated acknowledgement opens room|comms/Com_lvl1_Handlers.cpp|s/L\.SendCredit = k > stillOutstanding \? [^;]*;/L.SendCredit = k;/"
  "given-up transfer not told|comms/Com_lvl1_Handlers.cpp|s/\n\s*jig\.Upcalls\(\)\.MessageLost\(TransferLostText\);//"
  "every frame answered with a request|comms/Com_lvl1_Handlers.cpp|s/\n    if \(L\.LinkRequestAnswered\) return;//"
  "lowered parameters kept for good|comms/Com_lvl1.cpp|s/\n        InitLinkParameters\(jig\);//"
  "acknowledge while reset ignored|comms/Com_lvl1_Handlers.cpp|s/ \|\| AcknowledgeEndsSetUp\(jig\)\) L\.LinkState/) L.LinkState/"
  "any acknowledge ends a set-up|comms/Com_lvl1_Handlers.cpp|s/ && Frame\[2\] == 1;/;/"
  "credit stall never ends|comms/Com_lvl1_Handlers.cpp|s/if \(L\.CreditWaitTicks <= CreditWaitTickLimit\) return false;/return false;/"
  "refused read goes on waiting|messages/Com_rwe.cpp|s/\n    R\.ExchangeState = RweIdle;\n    R\.RweWaitingForCredit = 0;\n    \+\+R/\n    ++R/"
  "parameters only ever lowered|comms/Com_lvl1.cpp|s/L\.LinkParam1 = peerParam1 < OwnLinkParam1 \? peerParam1 : OwnLinkParam1;/if (peerParam1 < L.LinkParam1) L.LinkParam1 = peerParam1;/"
  "set-up by request opens without credit|comms/Com_lvl1_Handlers.cpp|s/\n\s*L\.SendCredit = 1;\n(\s*EnterLinkEstablished)/\n\$1/"
  "read waiting for credit not counted|messages/Com_lvl2.cpp|s/return !MsgQueueEmpty\(jig\) \|\| jig\.ComRwe\.RweWaitingForCredit;/return !MsgQueueEmpty(jig);/"
  "waits for credit added up|comms/Com_lvl1_Handlers.cpp|s/L\.CreditWaitTicks = waiting \? static_cast<uint8_t>\(L\.CreditWaitTicks \+ 1\) : 0;/if (waiting) ++L.CreditWaitTicks;/"
  "transfer sent leaves the wait count|comms/Com_lvl1_Handlers.cpp|s/\n        L\.CreditWaitTicks = 0;//"
  "transfer in flight counted as waiting|comms/Com_lvl1_Handlers.cpp|s/L\.SendCredit == 0 && !TransferOutstanding\(jig\) && /L.SendCredit == 0 && /"
  "new link keeps the stall count|comms/Com_lvl1.cpp|s/\n    L\.CreditWaitTicks = 0;//"
  "answering request leaves timer 0|comms/Com_lvl1.cpp|s/(SendLongFrame\(jig, L\.LinkRequest\);)\n    RestartLinkTimer\(jig, 0, LinkEstablishIntervalMs\);/\$1/"
  "full reset keeps the answered mark|comms/Com_lvl1.cpp|s/\n    L\.LinkRequestAnswered = 0;\n    jig\.LinkUp\(\)\.ClearQueue/\n    jig.LinkUp().ClearQueue/"
  "restarted set-up keeps the answered mark|comms/Com_lvl1_Handlers.cpp|s/(    L\.RetryCount = 0;)\n    L\.LinkRequestAnswered = 0;\n    SendLinkRequest/\$1\n    SendLinkRequest/"
  "resend leaves the retry timer|comms/Com_lvl1.cpp|s/(SendLongFrame\(jig, L\.LinkTransfer\);)\n    RestartLinkTimer\(jig, 1, RetryIntervalMs\);/\$1/"
  "acknowledge without credit steps the sender|comms/Com_lvl1_Handlers.cpp|s/if \(L\.SendCredit != 0\) \{/if (true) {/"
  "full reset keeps the received batch|comms/Com_lvl1.cpp|s/\n    ResetReceiveState\(jig\);//"
  "burst of repeats resends each|comms/Com_lvl1_Handlers.cpp|s/r == L\.LastAckSeq && !L\.RepeatAnswered/r == L.LastAckSeq/"
  "timer resend keeps the burst mark|comms/Com_lvl1_Handlers.cpp|s/(L\.RetryExpired = 0;)\n        L\.RepeatAnswered = 0;/\$1/"
  "new transfer keeps the burst mark|comms/Com_lvl1_Handlers.cpp|s/(L\.RetryCount = RetriesPerTransfer;)\n        L\.RepeatAnswered = 0;/\$1/"
)

echo "Copying the sources to $scratch ..."
(cd "$root" && git ls-files -z | xargs -0 cp --parents -t "$scratch")
# Files not yet committed but present in the tree count too.
(cd "$root" && git ls-files -z --others --exclude-standard | xargs -0 -r cp --parents -t "$scratch")
cmake -S "$scratch" -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$scratch/configure.log"
build() { cmake --build "$scratch/build" -j "${JOBS:-6}" --target test_link > "$scratch/build.log" 2>&1; }
# A break may make a test loop for ever or grow without bound: that counts as caught.
run() { (ulimit -v 4000000; timeout 120 "$scratch/build/tests/link/test_link" --gtest_brief=1) > "$scratch/run.log" 2>&1; }

echo "Building the unbroken link tests ..."
build || { cat "$scratch/build.log"; exit 1; }
run || { echo "The link tests fail without any break:"; tail -20 "$scratch/run.log"; exit 1; }

survived=0
printf '\n%-42s %s\n' "Break" "Outcome"
printf '%-42s %s\n' "-----" "-------"
for m in "${mutants[@]}"; do
  IFS='|' read -r name file expr <<< "$m"
  [[ -n "$pattern" && "$name" != *$pattern* ]] && continue
  cp "$root/$file" "$scratch/$file"
  perl -0pi -e "$expr" "$scratch/$file"
  if cmp -s "$root/$file" "$scratch/$file"; then
    outcome="NOT APPLIED (the line has changed: update the script)"
  elif ! build; then
    outcome="does not build"
  elif run; then
    outcome="SURVIVED"
    survived=$((survived + 1))
  else
    first=$(grep -m1 -o '^\[  FAILED  \] [A-Za-z0-9_./]*' "$scratch/run.log" | cut -c14- || true)
    outcome="caught by ${first:-a crash or time-out: $(tail -1 "$scratch/run.log")}"
  fi
  printf '%-42s %s\n' "$name" "$outcome"
  cp "$root/$file" "$scratch/$file"
done
build > /dev/null || true
echo
echo "$survived survived"
[ "$survived" -eq 0 ]
