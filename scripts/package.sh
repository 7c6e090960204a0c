#!/usr/bin/env bash
# Builds the Debian package dist/zembrin_<version>_<arch>.deb: a stripped release build with
# Debian's hardening flags, installed under /usr into a staging folder (build-package/stage),
# with its library dependencies computed from the binaries. Install it with
#     apt install ./dist/zembrin_<version>_<arch>.deb
# ZEMBRIN_SKIP_DEPS=1 skips the package check of scripts/deps.sh (the test suite sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
[ "${ZEMBRIN_SKIP_DEPS:-}" = 1 ] || bash scripts/deps.sh

version="$(sed -n 's/^project(Zembrin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
[ -n "$version" ] || { echo "no project version in CMakeLists.txt" >&2; exit 1; }
head -n 1 docs/package/changelog | grep -qF "zembrin ($version)" ||
  { echo "docs/package/changelog has no entry for $version" >&2; exit 1; }
arch="$(dpkg --print-architecture)"
build="$root/build-package"
stage="$build/stage"

# Debian's hardening flags, all of them (bindnow included).
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release -DZEMBRIN_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build"
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --strip >/dev/null
for f in "$stage"/usr/bin/*; do
  if file -b "$f" | grep -q '^ELF'; then strip --remove-section=.comment --remove-section=.note "$f"; fi
done
[ -x "$stage/usr/bin/zembrin-launcher" ] ||
  echo "warning: src/res/desktop/zembrin-launcher is missing; the package has no launcher" >&2

doc="$stage/usr/share/doc/zembrin"
install -d -m 755 "$doc"
install -m 644 docs/package/copyright "$doc/copyright"
gzip -9nc docs/package/changelog >"$doc/changelog.gz"
chmod 644 "$doc/changelog.gz"

# Library dependencies of the binaries; libmpv2 is opened at run time, so it is named by hand,
# and so is the Japanese font the window layouts are measured with.
shlibs="$build/shlibdeps"
rm -rf "$shlibs" && mkdir -p "$shlibs/debian"
printf 'Source: zembrin\n\nPackage: zembrin\nArchitecture: any\n' >"$shlibs/debian/control"
binaries=()
for f in "$stage"/usr/bin/*; do
  if file -b "$f" | grep -q '^ELF'; then binaries+=("-e$f"); fi
done
libdeps="$(cd "$shlibs" && dpkg-shlibdeps -O "${binaries[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
[ -n "$libdeps" ] || { echo "dpkg-shlibdeps found no dependencies" >&2; exit 1; }

install -d -m 755 "$stage/DEBIAN"
installed_size="$(du -sk --exclude=DEBIAN "$stage" | cut -f1)"
cat >"$stage/DEBIAN/control" <<EOF
Package: zembrin
Version: $version
Architecture: $arch
Maintainer: Kestwick <zembrin@kestwick.com>
Installed-Size: $installed_size
Depends: $libdeps, libmpv2, fonts-ipafont-gothic | fonts-noto-cjk, qt6-translations-l10n
Recommends: yt-dlp, python3-venv, qt6-wayland, fonts-noto-cjk
Section: video
Priority: optional
Homepage: http://www.kestwick.com/toppage/
Description: small video player with a play history
 Zembrin plays a video by its ID, or by a watch-page URL that carries one,
 in a resizable window of its own, and keeps the last 50 videos in a play
 history from which they can be played again or deleted. Its windows speak
 Japanese.
 .
 The menu entry starts the program through a local bridge to the live
 video service (yt-dlp); zembrin-service also serves a folder of local
 videos.
EOF
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
find "$stage" -type d -exec chmod 755 {} +

mkdir -p dist
deb="dist/zembrin_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$root/$deb"
