#!/usr/bin/env bash
# The Debian packages as a user gets them: builds them once (make package), installs them with
# apt-get, runs every installed tool's --help, runs lintian on them, purges them and lists any
# file of theirs still on the disk. Packages that the install brought in are purged again, so the
# machine is left with the packages it had:
#
#   tools/check-packages.sh [BUILD-DIR]
#
# Run as root (CI's machine) or with sudo. Exits non-zero on a failed step, a lintian error or
# warning, a file left behind or a package list that differs afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
sudo=$([[ $(id -u) == 0 ]] || echo sudo)
apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 -y -qq)
installed() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 ~ /^.i/ {print $2}' | sort; }

make package BUILD_DIR="$build"
debs=()
for deb in "$build"/deb/*.deb; do debs+=("$(readlink -f "$deb")"); done
names=()
for deb in "${debs[@]}"; do names+=("$(dpkg-deb -f "$deb" Package)"); done

before=$(mktemp)
after=$(mktemp)
contents=$(mktemp)
trap 'rm -f "$before" "$after" "$contents"' EXIT
installed >"$before"
for deb in "${debs[@]}"; do dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\.||' >>"$contents"; done

status=0
echo "check-packages: apt-get would add:"
apt-get -s install "${debs[@]}" 2>/dev/null | awk '/^Inst/ {print "  " $2}'
"${apt[@]}" install "${debs[@]}"
if comm -13 "$before" <(installed) | grep -E '^(udev|systemd|systemd-sysv|sysvinit-core|runit-init|openrc)$'; then
    echo "check-packages: the install brought in an init or a device manager" >&2
    status=1
fi

for program in velmar-unitsim velmar-frames velmar-records velmar-line; do
    if ! out=$("/usr/bin/$program" --help 2>&1) || [[ -z $out ]]; then
        echo "check-packages: $program --help failed: $out" >&2
        status=1
    else
        echo "check-packages: $program --help: $(head -1 <<<"$out")"
    fi
done

# Errors and warnings fail; information and pedantic tags are shown.
lintian_out=$(lintian --pedantic -I "$build"/deb/*.changes 2>&1 | grep -v '^running with root privileges' || true)
[[ -n $lintian_out ]] && echo "$lintian_out"
if grep -qE '^[EW]: ' <<<"$lintian_out"; then
    echo "check-packages: lintian found errors or warnings" >&2
    status=1
fi

"${apt[@]}" purge "${names[@]}"
installed >"$after"
added=$(comm -13 "$before" "$after")
if [[ -n $added ]]; then
    # What the install brought in beside the packages goes again.
    "${apt[@]}" purge $added
    installed >"$after"
fi
left=$(while read -r file; do if [[ -e $file || -L $file ]]; then echo "$file"; fi; done <"$contents")
if [[ -n $left ]]; then
    echo "check-packages: left behind after the purge:" >&2
    echo "$left" >&2
    status=1
fi
if ! diff "$before" "$after" >&2; then
    echo "check-packages: the installed packages differ from before" >&2
    status=1
fi
((status == 0)) && echo "check-packages: installed, ran, lintian clean, purged, nothing left behind"
exit "$status"
