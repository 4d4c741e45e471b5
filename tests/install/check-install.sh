#!/usr/bin/env bash
# cmake --install into a scratch prefix: both programs, the menu entry, its icons, the
# talk-table file type, the manual pages and the software centre's description land where
# a desktop looks for them, and the desktop's own tools accept the entry, the type and the
# description.
# Usage: check-install.sh BUILD_DIR SCRATCH_PREFIX
set -euo pipefail
build=$1
root=$2
rm -rf "$root"
cmake --install "$build" --prefix "$root" >/dev/null

for file in bin/tlkedit bin/tlktool share/applications/tlkedit.desktop \
    share/mime/packages/vardelm-tlk.xml share/man/man1/tlkedit.1.gz share/man/man1/tlktool.1.gz; do
    [ -f "$root/$file" ] || { echo "not installed: $file"; exit 1; }
done
[ -x "$root/bin/tlkedit" ] && [ -x "$root/bin/tlktool" ]
# The icon in each size of the theme, each of the size its folder says.
for size in 16 24 32 48 64 128 256; do
    icon=$root/share/icons/hicolor/${size}x${size}/apps/tlkedit.png
    [ -f "$icon" ] || { echo "not installed: $icon"; exit 1; }
    read -r width height < <(python3 -c 'import struct,sys
d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]))' "$icon")
    [ "$width" = "$size" ] && [ "$height" = "$size" ] ||
        { echo "$icon is ${width}x$height"; exit 1; }
done

desktop-file-validate "$root/share/applications/tlkedit.desktop"
xmllint --noout "$root/share/mime/packages/vardelm-tlk.xml"
metainfo=$(find "$root/share/metainfo" -name '*.metainfo.xml')
[ -n "$metainfo" ] || { echo "no metainfo installed"; exit 1; }
appstreamcli validate --no-net "$metainfo"
# The manual pages format without a warning.
for page in tlkedit tlktool; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$page.1: $warnings"; exit 1; }
done

# The type's database built from the entry: the glob and the signature at offset 0.
update-mime-database "$root/share/mime"
grep -qx '50:application/x-vardelm-tlk:\*\.tlk' "$root/share/mime/globs2" ||
    { echo "no *.tlk glob in globs2"; exit 1; }
grep -aq '^\[60:application/x-vardelm-tlk\]' "$root/share/mime/magic" ||
    { echo "no magic entry"; exit 1; }
grep -aq 'TLK V3.0' "$root/share/mime/magic" || { echo "no signature in magic"; exit 1; }
echo "installed and valid"
