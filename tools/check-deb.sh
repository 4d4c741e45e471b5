#!/usr/bin/env bash
# Checks the Debian package the way its users meet it: lintian (no errors), the menu entry
# and the software-centre description through their validators; then installs it with
# apt-get, runs tlktool --version and tlktool info on a table it generates, starts the
# installed editor offscreen on that table until its window shows it and closes it; then
# removes the package and fails on anything of it left in /usr.
# Installs system-wide: for CI's machine or a test machine, run as root (or with sudo).
# Usage: tools/check-deb.sh [DEB]        (default: the one in dist/)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
install_missing lintian desktop-file-utils appstream

deb=${1:-}
if [ -z "$deb" ]; then
    deb=$(find dist -maxdepth 1 -name 'tlkedit_*.deb' | sort | tail -n 1)
    [ -n "$deb" ] || { echo "No package in dist/: run tools/package-deb.sh" >&2; exit 1; }
fi
deb=$(realpath "$deb")
version=$(dpkg-deb -f "$deb" Version)
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "check-deb: $*" >&2
    exit 1
}

echo "== lintian"
# Every tag shown, errors fail; what is left is listed in README.
lintian --fail-on error --display-info --tag-display-limit 0 "$deb"

echo "== The menu entry and the software centre's description"
dpkg-deb -x "$deb" "$work/tree"
desktop-file-validate "$work/tree/usr/share/applications/tlkedit.desktop"
metainfo=$(find "$work/tree/usr/share/metainfo" -name '*.metainfo.xml')
[ -n "$metainfo" ] || fail "no metainfo file in the package"
appstreamcli validate --no-net "$metainfo"

echo "== Installed with apt-get"
if dpkg-query -W -f='${Status}' tlkedit 2>/dev/null | grep -q "install ok installed"; then
    fail "tlkedit is installed already: remove it first, so that the removal can be checked"
fi
find /usr -xdev | sort >"$work/usr-before"
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "$deb" >/dev/null
dpkg-query -L tlkedit | sort >"$work/files"

# The programs run from the system's PATH, as a user starts them.
[ "$(command -v tlktool)" = /usr/bin/tlktool ] || fail "tlktool is not /usr/bin/tlktool"
[ "$(command -v tlkedit)" = /usr/bin/tlkedit ] || fail "tlkedit is not /usr/bin/tlkedit"
[ "$(tlktool --version)" = "tlktool $version" ] ||
    fail "tlktool --version says \"$(tlktool --version)\", the package is $version"
[ "$(tlkedit --version)" = "tlkedit $version" ] ||
    fail "tlkedit --version says \"$(tlkedit --version)\", the package is $version"
for page in tlkedit tlktool; do
    grep -qx "/usr/share/man/man1/$page.1.gz" "$work/files" || fail "no manual page of $page"
done

table=$work/sample.tlk
tlktool sample "$table" >/dev/null
tlktool info "$table" | tee "$work/info"
grep -q '^entries: *[1-9]' "$work/info" || fail "tlktool info shows no entries"

# The editor in a home of its own, on the offscreen platform: it opens the table, shows
# its window and closes it, or says why not and fails. A hang fails after a minute.
mkdir -p "$work/home"
HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data \
    QT_QPA_PLATFORM=offscreen timeout 60 tlkedit --smoke-test "$table" ||
    fail "the installed editor did not open the table and close (exit $?)"
echo "tlkedit opened $table and closed"

# The desktop's database knows the file type once the package's triggers have run.
if [ -d /usr/share/mime/application ]; then
    [ -f /usr/share/mime/application/x-vardelm-tlk.xml ] ||
        fail "the .tlk file type is not in the MIME database"
fi

echo "== Removed with apt-get"
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove -y -qq tlkedit >/dev/null
left=0
while read -r path; do
    # Folders are shared with other packages; every file of ours must be gone.
    if [ -e "$path" ] && [ ! -d "$path" ]; then
        echo "left behind: $path" >&2
        left=1
    fi
done <"$work/files"
# Nor anything new in /usr that no package owns (what the triggers wrote about us).
find /usr -xdev | sort >"$work/usr-after"
while read -r path; do
    if ! dpkg-query -S "$path" >/dev/null 2>&1; then
        echo "left behind, owned by no package: $path" >&2
        left=1
    fi
done < <(comm -13 "$work/usr-before" "$work/usr-after")
[ "$left" -eq 0 ] || fail "the removal left files in /usr"
echo "installed, ran and removed cleanly: $deb"
