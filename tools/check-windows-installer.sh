#!/usr/bin/env bash
# Checks the Windows installer under Wine, in a fresh prefix, as a user meets it: a silent
# install (per user, tlktool put on the PATH), the files, the Start menu entry and the
# .tlk association in the registry; tlktool.exe --version and info from the installed
# place and through the PATH; the installed editor started on a table until it shows it
# and closed (when the installer holds the editor); a silent uninstall that takes away
# everything it put in place and keeps the user's word lists and a dictionary the user
# added; then again, uninstalled with /RemoveUserData, which takes the user's data too.
# Usage: tools/check-windows-installer.sh INSTALLER
set -euo pipefail
installer=$(realpath "$1")
cd "$(dirname "$0")/.."
source tools/windows-common.sh
install_missing wine64
version=$(sed -n 's/^project(tlkedit VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

work=$PWD/build-windows-installer/check
rm -rf "$work" && mkdir -p "$work"
trap stop_wine EXIT
start_wine "$work/wine"
fail() {
    echo "check-windows-installer: $*" >&2
    exit 1
}
wine_run() { "$WINE_LOADER" "$@" </dev/null; }
# A registry value ("" when it is not there).
reg_value() {
    local key=$1 name=$2 args=(/v "$2")
    [ -z "$name" ] && args=(/ve)
    { wine_run reg query "$key" "${args[@]}" 2>/dev/null || true; } | tr -d '\r' |
        sed -n 's/^ *[^ ].*REG_[A-Z_]* *//p' | head -n 1
}
unix_path() { "$WINE_LOADER" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
# Waits for every Windows process of the prefix: the uninstaller runs from a copy of itself.
wait_wine() { "$WINE_SERVER" -w; }

uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\tlkedit'

install() {
    wine_run "$installer" /S /AddToPath || fail "the silent install failed (exit $?)"
    wait_wine
    local location
    location=$(reg_value "$uninstall_key" InstallLocation)
    [ -n "$location" ] || fail "no InstallLocation under $uninstall_key: not installed per user"
    INSTDIR_WIN=$location
    INSTDIR=$(unix_path "$location")
    [ -d "$INSTDIR" ] || fail "the install folder $INSTDIR is not there"
}

echo "== Silent install"
install
echo "installed into $INSTDIR_WIN"
for file in tlktool.exe uninstall.exe tlkedit.ico dictionaries/en_US.aff dictionaries/en_US.dic \
    bin/tlktool.cmd; do
    [ -f "$INSTDIR/$file" ] || fail "not installed: $file"
done
start_menu=$(unix_path "$(wine_run cmd /c echo %APPDATA% | tr -d '\r')")/Microsoft/Windows/Start\ Menu/Programs
[ -f "$start_menu/Vardelm TLK editor.lnk" ] || fail "no Start menu entry in $start_menu"

# The association: .tlk is our type, whose open command starts the installed editor.
[ "$(reg_value 'HKCU\Software\Classes\.tlk' '')" = tlkedit.table ] || fail ".tlk is not associated"
command=$(reg_value 'HKCU\Software\Classes\tlkedit.table\shell\open\command' '')
[ "$command" = "\"$INSTDIR_WIN\\tlkedit.exe\" \"%1\"" ] || fail "the open command is: $command"

echo "== tlktool from the installed place and through the PATH"
out=$(wine_run "$INSTDIR/tlktool.exe" --version | tr -d '\r')
[ "$out" = "tlktool $version" ] || fail "tlktool.exe --version says \"$out\""
table=$work/sample.tlk
table_win=$("$WINE_LOADER" winepath -w "$table" 2>/dev/null | tr -d '\r')
wine_run "$INSTDIR/tlktool.exe" sample "$table_win" >/dev/null
wine_run "$INSTDIR/tlktool.exe" info "$table_win" | tr -d '\r' | tee "$work/info"
grep -q '^entries: *[1-9]' "$work/info" || fail "tlktool info shows no entries"
# A new session reads the user's PATH from the registry, as a new command prompt does.
"$WINE_SERVER" -k >/dev/null 2>&1 || true
wait_wine
out=$(wine_run cmd /c tlktool --version | tr -d '\r')
[ "$out" = "tlktool $version" ] || fail "tlktool through the PATH says \"$out\""
wine_run cmd /c tlktool spell --list | tr -d '\r' | grep -q '^en_US' ||
    fail "tlktool through the PATH finds no dictionary"

if [ -f "$INSTDIR/tlkedit.exe" ]; then
    echo "== The installed editor on the table"
    WINEQT_QPA_PLATFORM=offscreen timeout 120 "$WINE_LOADER" "$INSTDIR/tlkedit.exe" \
        --smoke-test "$table_win" </dev/null || fail "the installed editor did not open the table and close"
    echo "tlkedit.exe opened the table and closed"
else
    echo "== No tlkedit.exe in this installer (a stand-in): the editor is not started"
fi

echo "== Silent uninstall, keeping the user's data"
appdata=$(unix_path "$(wine_run cmd /c echo %APPDATA% | tr -d '\r')")
mkdir -p "$appdata/tlkedit/words"
echo "Vardelm" >"$appdata/tlkedit/words/en_US.txt"
touch "$INSTDIR/dictionaries/xx_XX.aff"
wine_run "$INSTDIR/uninstall.exe" /S || fail "the silent uninstall failed (exit $?)"
wait_wine
left=$(cd "$INSTDIR" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./dictionaries ./dictionaries/xx_XX.aff " ] ||
    fail "the install folder holds more than the user's dictionary: $left"
[ -f "$appdata/tlkedit/words/en_US.txt" ] || fail "the user's word list was removed"
[ ! -e "$start_menu/Vardelm TLK editor.lnk" ] || fail "the Start menu entry is left"
for key in 'HKCU\Software\Classes\.tlk' 'HKCU\Software\Classes\tlkedit.table' "$uninstall_key"; do
    ! wine_run reg query "$key" >/dev/null 2>&1 || fail "left in the registry: $key"
done
path=$(reg_value 'HKCU\Environment' Path)
case "$path" in *tlkedit*) fail "the PATH still holds us: $path" ;; esac

echo "== Installed again and uninstalled with /RemoveUserData"
rm -rf "$INSTDIR"
install
wine_run "$INSTDIR/uninstall.exe" /S /RemoveUserData || fail "the uninstall failed (exit $?)"
wait_wine
[ ! -e "$INSTDIR" ] || fail "the install folder is left: $(find "$INSTDIR" | tr '\n' ' ')"
[ ! -e "$appdata/tlkedit" ] || fail "the user's data is left though asked to remove it"
echo "installed, ran and uninstalled cleanly under Wine: $installer"
