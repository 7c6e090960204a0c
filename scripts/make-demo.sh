#!/usr/bin/env bash
# Makes the demo catalog for the local video service (default: demo/ at the repository root):
# three 4-second 320x180 clips, each with its own pattern and tone, their Japanese titles, and a
# Japanese caption for the first, and a list of the three (PLzembrinDemo).
# Clips that are already there are kept.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/demo}"
mkdir -p "$dir"

# ID | ffmpeg video source | tone (Hz) | title
clips=(
  "demoTestSrc|testsrc=size=320x180:rate=15|440|テストパターン & 正弦波"
  "demoSmpteBr|smptebars=size=320x180:rate=15|660|カラーバー 한 の試験放送"
  "demoMandelb|mandelbrot=size=320x180:rate=15|880|マンデルブロ集合の旅"
)

for clip in "${clips[@]}"; do
  IFS='|' read -r id source tone title <<<"$clip"
  printf '%s\n' "$title" >"$dir/$id.title"
  printf '4\n' >"$dir/$id.length"
  [ -s "$dir/$id.mp4" ] && continue
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "$source" -f lavfi -i "sine=frequency=$tone:sample_rate=44100" -t 4 \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 64k -ac 1 \
    -movflags +faststart "$dir/$id.mp4.part.mp4"
  mv "$dir/$id.mp4.part.mp4" "$dir/$id.mp4"
done

# A Japanese caption for the first clip, so the demo shows 字幕 (on at the first start).
cat >"$dir/demoTestSrc.ja.vtt" <<'VTT'
WEBVTT

00:00:00.000 --> 00:00:02.000
テストパターンです

00:00:02.000 --> 00:00:04.000
正弦波の音が鳴っています
VTT
# The demo's list, played through in the queue window (再生リスト).
printf '%s\n' demoTestSrc demoSmpteBr demoMandelb >"$dir/PLzembrinDemo.list"
echo "demo catalog: $dir"
