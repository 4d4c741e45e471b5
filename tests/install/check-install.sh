#!/usr/bin/env bash
# cmake --install into a scratch prefix: both programs, the menu entry, its icon and
# the talk-table file type land where a desktop looks for them, and the desktop's
# own tools accept the entry and the type.
# Usage: check-install.sh BUILD_DIR SCRATCH_PREFIX
set -euo pipefail
build=$1
root=$2
rm -rf "$root"
cmake --install "$build" --prefix "$root" >/dev/null

for file in bin/tlkedit bin/tlktool share/applications/tlkedit.desktop \
    share/icons/hicolor/32x32/apps/tlkedit.png share/mime/packages/vardelm-tlk.xml; do
    [ -f "$root/$file" ] || { echo "not installed: $file"; exit 1; }
done
[ -x "$root/bin/tlkedit" ] && [ -x "$root/bin/tlktool" ]

desktop-file-validate "$root/share/applications/tlkedit.desktop"
xmllint --noout "$root/share/mime/packages/vardelm-tlk.xml"

# The type's database built from the entry: the glob and the signature at offset 0.
update-mime-database "$root/share/mime"
grep -qx '50:application/x-vardelm-tlk:\*\.tlk' "$root/share/mime/globs2" ||
    { echo "no *.tlk glob in globs2"; exit 1; }
grep -aq '^\[60:application/x-vardelm-tlk\]' "$root/share/mime/magic" ||
    { echo "no magic entry"; exit 1; }
grep -aq 'TLK V3.0' "$root/share/mime/magic" || { echo "no signature in magic"; exit 1; }
echo "installed and valid"
