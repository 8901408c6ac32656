#!/usr/bin/env bash
# Installs a package into a fresh minimal Debian 12 made with debootstrap, the way a user
# would (apt-get install ./vorrabine_*.deb pulls in the rest from the Debian mirror), downloads
# the demo site with the installed program from the command line and in its window under
# Xvfb, and removes the package, checking that nothing of it is left. Needs root and the
# Debian mirror (some 300 packages), so it is run by hand and not by CI.
#   clean_debian_check.sh PACKAGE.deb [SCREENSHOT.png]
set -euo pipefail
deb=$(realpath "$1")
screenshot=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
root=$(mktemp -d)
cleanup() {
    umount "$root/proc" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
in_root() { chroot "$root" env DEBIAN_FRONTEND=noninteractive bash -c "$1"; }

debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >/dev/null
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mkdir -p "$root/check"
cp "$deb" "$root/check/vorrabine.deb"
cp -r "$source_dir/tests/ui/window_under_xvfb.sh" "$source_dir/tests/fixtures/demo_site" "$root/check/"

in_root 'apt-get update -qq && apt-get install -y -q /check/vorrabine.deb' >"$root/check/apt.log" 2>&1 ||
    { tail -20 "$root/check/apt.log" >&2; fail "apt-get install failed"; }
grep -E '^[0-9]+ upgraded' "$root/check/apt.log" || true

# The command line, against the demo site served from inside the new system.
in_root 'apt-get install -y -qq --no-install-recommends python3 xvfb xauth xdotool imagemagick' >/dev/null 2>&1 ||
    fail "the tools of the check did not install"
in_root '
    set -e
    python3 -m http.server 18731 --bind 127.0.0.1 --directory /check/demo_site >/dev/null 2>&1 &
    server=$!
    trap "kill $server" EXIT
    for _ in $(seq 50); do python3 -c "import socket; socket.create_connection((\"127.0.0.1\", 18731), 0.1)" 2>/dev/null && break; sleep 0.1; done
    mkdir -p /check/config/Tallmoor
    printf "[Software%%5CTallmoor%%5CVorrabine%%5CGeneral]\nSave%%20Directory=/check/sites\n" >/check/config/Tallmoor/current_user.ini
    VORRABINE_CONFIG_HOME=/check/config vorrabine -q http://127.0.0.1:18731/
    test -f /check/sites/127.0.0.1+18731/index.html' || fail "vorrabine -q did not download the site"
echo "vorrabine -q: the site was downloaded"
in_root 'VORRABINE_POWER_DRYRUN=1 DBUS_SESSION_BUS_ADDRESS= bash /check/window_under_xvfb.sh /usr/bin/vorrabine /check/demo_site /check/window.png window' >/dev/null ||
    fail "the window did not download the site"
[ -n "$screenshot" ] && cp "$root/check/window.png" "$screenshot"
echo "vorrabine: the window downloaded the site under Xvfb"

in_root 'apt-get remove -y -qq vorrabine' >/dev/null 2>&1 || fail "apt-get remove failed"
left=$(in_root 'dpkg-query -W vorrabine 2>/dev/null; find / -xdev -path /check -prune -o -iname "*vorrabine*" -print')
[ -z "$left" ] || fail "left behind: $left"
echo "apt-get remove: nothing of the package is left"
