#!/usr/bin/env bash
# Checks the built packages as a user gets them: lintian (no error, no warning), the AppStream
# metadata, the desktop entry, the manual page, the manual page against the program's
# --help; then runs the program unpacked into a scratch root against a local site. As root
# it also installs the packages with apt-get, downloads a site with the installed program
# and in its window under Xvfb, and removes them again, checking that nothing is left.
# The program's package must not need the browser engine: only the renderer's does.
#   package_check.sh PACKAGE.deb [RENDERER-PACKAGE.deb]
set -euo pipefail
deb=$(realpath "$1")
render_deb=
[ $# -lt 2 ] || render_deb=$(realpath "$2")
debs=("$deb" ${render_deb:+"$render_deb"})
names=(vorrabine ${render_deb:+vorrabine-render})
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
server=
script_server=
installed=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null
    [ -n "$script_server" ] && kill "$script_server" 2>/dev/null
    [ -n "$installed" ] && apt-get remove -y -qq "${names[@]}" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

echo "== lintian"
lintian --fail-on error,warning --display-info --pedantic "${debs[@]}" || fail "lintian reports an error or a warning"
echo "== dependencies"
dpkg-deb -f "$deb" Depends | grep -qi webengine && fail "the program's package needs the browser engine"
if [ -n "$render_deb" ]; then
    dpkg-deb -f "$deb" Recommends | grep -qw vorrabine-render || fail "the program does not recommend the renderer"
    grep -q '/vorrabine/vorrabine-render$' <<<"$(dpkg-deb -c "$render_deb")" || fail "the renderer's package holds no renderer"
fi

root=$work/root
dpkg -x "$deb" "$root"
echo "== appstreamcli validate"
appstreamcli validate --pedantic --no-net "$root/usr/share/metainfo/com.tallmoor.Vorrabine.metainfo.xml"
echo "== desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/com.tallmoor.Vorrabine.desktop"
echo "== manual page"
page=$work/vorrabine.1
gzip -dc "$root/usr/share/man/man1/vorrabine.1.gz" >"$page"
bash "$here/manual_page_renders.sh" "$page"
bash "$here/manual_page_matches_help.sh" "$root/usr/bin/vorrabine" "$page"
[ "$(readlink "$root/usr/share/man/man1/vorrabine-window.1.gz")" = vorrabine.1.gz ] ||
    fail "vorrabine-window has no manual page"
[ -s "$root/usr/share/vorrabine/screenshots/main-window.png" ] || fail "no screenshot in the package"

# Serves the demo site on 127.0.0.1 and prints its address.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$source_dir/tests/fixtures/demo_site" >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.1)" 2>/dev/null && break
    sleep 0.1
done

# Downloads the demo site with PROGRAM and settings of its own into $work/sites-NAME.
crawl() {
    local program=$1 name=$2 config=$work/config-$2
    mkdir -p "$config/Tallmoor"
    printf '[Software%%5CTallmoor%%5CVorrabine%%5CGeneral]\nSave%%20Directory=%s\nWorker%%20Pause=dword:00000000\n' \
        "$work/sites-$name" >"$config/Tallmoor/current_user.ini"
    VORRABINE_CONFIG_HOME=$config DBUS_SESSION_BUS_ADDRESS= "$program" -q "http://127.0.0.1:$port/" 2>"$work/$name.log" ||
        { cat "$work/$name.log" >&2; fail "$program -q exited with $?"; }
    [ -f "$work/sites-$name/127.0.0.1+$port/index.html" ] || fail "$program -q saved no index.html"
    echo "$program -q: $(find "$work/sites-$name/127.0.0.1+$port" -type f | wc -l) files saved"
}
echo "== unpacked program"
crawl "$root/usr/bin/vorrabine" unpacked

if [ "$(id -u)" -ne 0 ]; then
    echo "not root: the package is not installed for real"
    exit 0
fi
echo "== apt-get install"
export DEBIAN_FRONTEND=noninteractive
installed=1
apt-get install -y -qq "${debs[@]}" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
# The desktop's databases learn the file type and the menu entry from the triggers of
# shared-mime-info and desktop-file-utils.
[ -f /usr/share/mime/application/x-vorrabine-profile.xml ] || fail "the MIME database has no .vorr type"
grep -q 'application/x-vorrabine-profile=com.tallmoor.Vorrabine.desktop' /usr/share/applications/mimeinfo.cache ||
    fail "the desktop database does not open .vorr files with the program"
crawl /usr/bin/vorrabine installed
DBUS_SESSION_BUS_ADDRESS= VORRABINE_POWER_DRYRUN=1 bash "$source_dir/tests/ui/window_under_xvfb.sh" /usr/bin/vorrabine "$source_dir/tests/fixtures/demo_site" \
    "$work/installed-window.png" window >/dev/null || fail "the installed window did not download the site"
echo "/usr/bin/vorrabine: the window downloaded the site under Xvfb"

if [ -n "$render_deb" ]; then
    # The installed program finds the installed renderer: a page its script builds is saved
    # as the browser engine showed it.
    script_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    python3 -m http.server "$script_port" --bind 127.0.0.1 --directory "$source_dir/tests/fixtures/script_site" \
        >/dev/null 2>&1 &
    script_server=$!
    for _ in $(seq 50); do
        python3 -c "import socket; socket.create_connection(('127.0.0.1', $script_port), 0.1)" 2>/dev/null && break
        sleep 0.1
    done
    config=$work/config-rendered
    mkdir -p "$config/Tallmoor"
    printf '[Software%%5CTallmoor%%5CVorrabine%%5CGeneral]\nSave%%20Directory=%s\nWorker%%20Pause=dword:00000000\n' \
        "$work/sites-rendered" >"$config/Tallmoor/current_user.ini"
    VORRABINE_CONFIG_HOME=$config DBUS_SESSION_BUS_ADDRESS= /usr/bin/vorrabine -q --render \
        "http://127.0.0.1:$script_port/" 2>"$work/rendered.log" || true
    grep -q 'Script site home' "$work/sites-rendered/127.0.0.1+$script_port/index.html" 2>/dev/null ||
        { cat "$work/rendered.log" >&2; fail "the installed renderer did not render the start page"; }
    echo "/usr/bin/vorrabine: the installed renderer rendered the script-built site"
fi

echo "== apt-get remove"
for package in "${debs[@]}"; do
    dpkg-deb --fsys-tarfile "$package" | tar -t | sed 's#^\./#/#'
done >"$work/contents"
apt-get remove -y -qq "${names[@]}" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get remove failed"; }
installed=
for name in "${names[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$name" 2>/dev/null || true)
    case $status in "" | un*) ;; *) fail "dpkg still knows the package $name: $status" ;; esac
done
while read -r path; do
    case $path in
    */vorrabine* | */com.tallmoor.* | */_vorrabine | */application-x-vorrabine-profile.svg)
        [ -e "$path" ] || [ -L "$path" ] && fail "left behind: $path" ;;
    esac
done <"$work/contents"
[ -e /usr/share/mime/application/x-vorrabine-profile.xml ] && fail "the MIME database still has the .vorr type"
grep -q 'com.tallmoor.Vorrabine' /usr/share/applications/mimeinfo.cache && fail "the desktop database still names the program"
echo "apt-get remove: nothing of the package is left"
