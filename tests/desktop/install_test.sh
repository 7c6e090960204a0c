#!/usr/bin/env bash
# Installs the desktop integration into a scratch data folder and checks what landed there.
set -euo pipefail
root="$1"; exe="$2"; service="$3"
export ZEMBRIN_BUILD_DIR="$4"  # where the launcher is built
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/portable folder"
cp "$exe" "$scratch/portable folder/zembrin"
cp "$service" "$scratch/portable folder/zembrin-service"
XDG_DATA_HOME="$scratch/data" bash "$root/scripts/install-desktop.sh" "$scratch/portable folder" >/dev/null
data="$scratch/data"
id=com.kestwick.Zembrin
fail() { echo "FAIL: $*"; exit 1; }
entry="$data/applications/$id.desktop"
[ -f "$entry" ] || fail "no desktop entry"
grep -qx "Exec=\"$scratch/portable folder/zembrin-launcher\"" "$entry" || fail "Exec does not point at the portable folder's launcher: $(grep ^Exec "$entry")"
[ -x "$scratch/portable folder/zembrin-launcher" ] || fail "no launcher in the portable folder"
[ -x "$scratch/portable folder/zembrin-update-resolver" ] || fail "no resolver updater in the portable folder"
desktop-file-validate "$entry" || fail "installed entry does not validate"
[ -f "$data/metainfo/$id.metainfo.xml" ] || fail "no metainfo"
[ -f "$data/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
for size in 16 24 32 48 256; do
  png="$data/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$png" ] || fail "no ${size}px icon"
  [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || fail "${size}px icon has the wrong size"
done
echo "desktop integration installed and checked"
