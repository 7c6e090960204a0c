#!/usr/bin/env bash
# Installs everything Zembrin needs to build, run and test, from Debian's packages.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
pkgs=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev libegl-dev
  # Qt's own texts (an edit box's menu) in Japanese.
  qt6-translations-l10n
  libcurl4-openssl-dev libmpv-dev libmpv2 libcpp-httplib-dev libssl-dev
  fonts-ipafont-gothic fontconfig
  # Titles and channels come in every script: Korean and Chinese as well as Japanese.
  fonts-noto-cjk
  xvfb xauth xdotool x11-utils imagemagick libxcb1-dev
  ffmpeg libgl1-mesa-dri
  desktop-file-utils appstream librsvg2-bin
  clang libclang-rt-14-dev
  libbenchmark-dev mpv
  yt-dlp nlohmann-json3-dev
  # Zembrin's own resolver: a virtual environment pip fills (its tests build wheels offline).
  python3-venv python3-pip
  dpkg-dev lintian file
  mutter dbus weston qt6-wayland playerctl
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  # The profile module's comparison with the Windows functions: a Windows program built
  # with mingw-w64, run by Wine under a ja_JP locale made from the locales package.
  gcc-mingw-w64-x86-64-win32 wine64 locales
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
