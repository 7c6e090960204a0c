#!/usr/bin/env bash
# Installs the desktop entry, AppStream metainfo and icons for the current user, pointing
# at a portable folder of the program (default: portable/ beside this script's folder). The
# entry starts zembrin-launcher there, which runs the program together with the local video
# service bridged to the live one; the launcher, the resolver's updater and the service are
# copied in beside it from the build (ZEMBRIN_BUILD_DIR, default build/ beside this script's folder).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZEMBRIN_BUILD_DIR:-$root/build}"
folder="$(cd "${1:-$root/portable}" && pwd)"
[ -x "$folder/zembrin" ] || { echo "no zembrin executable in $folder" >&2; exit 1; }
if [ ! -x "$folder/zembrin-service" ]; then
  [ -x "$build/zembrin-service" ] || { echo "no zembrin-service in $folder or $build" >&2; exit 1; }
  cp "$build/zembrin-service" "$folder/zembrin-service"
fi
# The build's copy: it carries the service's exit statuses.
[ -x "$build/zembrin-launcher" ] || { echo "no zembrin-launcher in $build; build first" >&2; exit 1; }
cp "$build/zembrin-launcher" "$build/zembrin-update-resolver" "$folder/"
data="${XDG_DATA_HOME:-$HOME/.local/share}"
id=com.kestwick.Zembrin

mkdir -p "$data/applications" "$data/metainfo" "$data/icons/hicolor/scalable/apps"
sed "s|^Exec=.*|Exec=\"$folder/zembrin-launcher\"|" "$root/src/res/desktop/$id.desktop" >"$data/applications/$id.desktop"
cp "$root/src/res/desktop/$id.metainfo.xml" "$data/metainfo/$id.metainfo.xml"
cp "$root/src/res/icons/zembrin.svg" "$data/icons/hicolor/scalable/apps/$id.svg"
for size in 16 24 32 48 256; do
  dir="$data/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$dir"
  rsvg-convert -w "$size" -h "$size" "$root/src/res/icons/zembrin.svg" -o "$dir/$id.png"
done
command -v update-desktop-database >/dev/null && update-desktop-database -q "$data/applications" || true
echo "Installed $id for $(id -un): $data/applications/$id.desktop -> $folder/zembrin-launcher"
