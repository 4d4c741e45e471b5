#!/usr/bin/env bash
# Builds the Windows installer dist/tlkedit-VERSION-setup-x64.exe with NSIS from the
# packaged editor (tools/build-windows.sh --gui makes it; run here when it is missing),
# then checks it under Wine (tools/check-windows-installer.sh).
#   --stage DIR   make it from the files in DIR instead
#   --stand-in    make it from the tlktool.exe that tools/windows-tests.sh built in
#                 build-windows (CI's cheap check of the installer: the editor is left out
#                 and not started, the rest is checked)
#   --no-check    only build it
# Usage: tools/build-windows-installer.sh [--stage DIR | --stand-in] [--no-check]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
stage="" check=1
while [ $# -gt 0 ]; do
    case "$1" in
    --stage) stage=$(realpath "$2"); shift ;;
    --stand-in)
        [ -f build-windows/cli/tlktool.exe ] || bash tools/windows-tests.sh
        stage=$PWD/build-windows-installer/stand-in
        rm -rf "$stage" && mkdir -p "$stage/dictionaries"
        cp build-windows/cli/tlktool.exe README.md LICENSE "$stage/"
        x86_64-w64-mingw32-strip "$stage/tlktool.exe"
        cp build-windows/cli/dictionaries/* "$stage/dictionaries/"
        ;;
    --no-check) check=0 ;;
    *) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
    esac
    shift
done
install_missing nsis imagemagick

if [ -z "$stage" ]; then
    stage=$PWD/build-windows-gui/package/tlkedit-windows-x64
    [ -f "$stage/tlkedit.exe" ] || bash tools/build-windows.sh --gui
fi
[ -f "$stage/tlktool.exe" ] || [ -f "$stage/tlkedit.exe" ] || { echo "$stage holds no program" >&2; exit 1; }

version=$(sed -n 's/^project(tlkedit VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
work=$PWD/build-windows-installer
rm -rf "$work/stage" && mkdir -p "$work" dist
cp -r "$stage" "$work/stage"
# The GUI package carries no tlktool: it comes from the command-line package.
if [ ! -f "$work/stage/tlktool.exe" ]; then
    [ -f build-windows-package/package/tlktool-windows-x64/tlktool.exe ] || bash tools/build-windows.sh
    cp build-windows-package/package/tlktool-windows-x64/tlktool.exe "$work/stage/"
fi
# The icon of the shortcut, the file type and the installer, in every size drawn.
/usr/bin/convert app/resources/icons/tlkedit-{16,24}.png app/resources/tlkedit.png \
    app/resources/icons/tlkedit-{48,64,128,256}.png "$work/stage/tlkedit.ico"

# One File line for each file (in its folder) and one Delete for each, with the folders
# removed deepest first once empty: what the installer put there, and no more.
(
    cd "$work/stage"
    echo '!macro InstallFiles'
    find . -type d | sort | while read -r dir; do
        rel=${dir#./}
        [ "$dir" = . ] && win='$INSTDIR' || win="\$INSTDIR\\${rel//\//\\}"
        echo "  SetOutPath \"$win\""
        find "$dir" -maxdepth 1 -type f | sort | while read -r file; do
            echo "  File \"$work/stage/${file#./}\""
        done
    done
    echo '  SetOutPath "$INSTDIR"'
    echo '!macroend'
    echo '!macro UninstallFiles'
    find . -type f | sort | while read -r file; do
        rel=${file#./}
        echo "  Delete \"\$INSTDIR\\${rel//\//\\}\""
    done
    find . -mindepth 1 -type d | sort -r | while read -r dir; do
        rel=${dir#./}
        echo "  RMDir \"\$INSTDIR\\${rel//\//\\}\""
    done
    echo '!macroend'
) >"$work/files.nsh"

installer=dist/tlkedit-$version-setup-x64.exe
[ -f "$work/stage/tlkedit.exe" ] || installer=dist/tlkedit-$version-setup-x64-stand-in.exe
makensis -V2 -DVERSION="$version" -DSTAGE="$work/stage" -DFILES="$work/files.nsh" \
    -DICON="$work/stage/tlkedit.ico" -DOUTFILE="$PWD/$installer" packaging/windows/tlkedit.nsi
echo "$installer: $(du -k "$installer" | cut -f1) KiB"
[ "$check" -eq 0 ] || bash tools/check-windows-installer.sh "$installer"
