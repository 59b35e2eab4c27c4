#!/bin/sh
# Installs VEXDRAL as a Linux program and as a Debian package, checks them
# and runs what was installed: `cmake --install` into a staging directory,
# desktop-file-validate on the desktop entry, `appstreamcli validate` on the
# AppStream entry, `cpack -G DEB`, lintian on the package, the package
# unpacked into a clean directory, `vexdral --help` and `--version`, a
# headless script on a home of its own, and the manual page through man.
# Any error or warning of the three checkers fails the check.
#
#   package_check.sh BUILD_DIR
set -eu
build=$1
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package_check: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli lintian; do
  command -v "$tool" >/dev/null || fail "$tool is missing: scripts/deps.sh test installs it"
done
appstream_id=org.vexdral.vexdral

# --- cmake --install: the program, its desktop entry, icons, AppStream entry,
# manual page, copyright, changelog and the picture of the main screen.
cmake --install "$build" --prefix "$work/usr" >/dev/null
for f in bin/vexdral share/applications/vexdral.desktop share/man/man1/vexdral.1.gz \
         share/icons/hicolor/32x32/apps/vexdral.png share/icons/hicolor/48x48/apps/vexdral.png \
         share/icons/hicolor/64x64/apps/vexdral.png share/icons/hicolor/128x128/apps/vexdral.png \
         share/metainfo/$appstream_id.metainfo.xml share/doc/vexdral/copyright \
         share/doc/vexdral/changelog.Debian.gz share/doc/vexdral/main-screen.png; do
  [ -f "$work/usr/$f" ] || fail "cmake --install did not put $f"
done
[ -x "$work/usr/bin/vexdral" ] || fail "bin/vexdral is not executable"
desktop=$work/usr/share/applications/vexdral.desktop
for line in "Type=Application" "Exec=vexdral" "Icon=vexdral" "Terminal=false"; do
  grep -qx "$line" "$desktop" || fail "the desktop entry lacks $line"
done
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
! printf '%s\n' "$out" | grep -qi 'error\|warning' || fail "desktop-file-validate: $out"

# --- The AppStream entry: valid without the network, for the desktop entry.
metainfo=$work/usr/share/metainfo/$appstream_id.metainfo.xml
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
! printf '%s\n' "$out" | grep -q '^[EW]:' || fail "appstreamcli validate: $out"
grep -q "<id>$appstream_id</id>" "$metainfo" || fail "the AppStream entry's id is not $appstream_id"
grep -q '<launchable type="desktop-id">vexdral.desktop</launchable>' "$metainfo" ||
  fail "the AppStream entry does not launch vexdral.desktop"
# Each icon is a PNG of its size: width and height in the IHDR chunk.
for size in 32 48 64 128; do
  png=$work/usr/share/icons/hicolor/${size}x${size}/apps/vexdral.png
  dims=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ')
  [ "$dims" = " 0 0 0 $size 0 0 0 $size" ] || fail "the ${size}x$size icon is $dims"
done

# --- The manual page: it renders without a warning and covers what it must.
page=$(MANWIDTH=80 man --warnings -l "$work/usr/share/man/man1/vexdral.1.gz" 2>"$work/man.err")
[ ! -s "$work/man.err" ] || fail "the manual page has warnings: $(cat "$work/man.err")"
for section in NAME SYNOPSIS OPTIONS "THE WINDOW" "THE HOME" "THE MOUNT TABLE" \
               "HEADLESS SCRIPTS" FILES; do
  printf '%s\n' "$page" | grep -qx "$section" || fail "the manual page has no $section"
done
printf '%s\n' "$page" | grep -q -- '--version' || fail "the manual page does not list --version"

# --- cpack: a Debian package with the right dependencies.
cpack -G DEB -B "$work/pkg" --config "$build/CPackConfig.cmake" >/dev/null
deb=$(ls "$work"/pkg/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for dep in povray libsdl2-2.0-0 libpng16-16; do
  printf '%s\n' "$depends" | grep -q "$dep" || fail "the package does not depend on $dep: $depends"
done

# --- lintian: no error and no warning; an override only with its reason.
out=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian: $out"
! printf '%s\n' "$out" | grep -q '^[EW]:' || fail "lintian: $out"

# --- One version everywhere: the package's, its changelog's, the AppStream
# entry's, the manual page's and `vexdral --version`.
version=$(dpkg-deb -f "$deb" Version)
upstream=${version%-*}

# --- Unpacked into a clean directory, it runs.
dpkg-deb -x "$deb" "$work/root"
if [ -d "$work/root/usr/share/lintian/overrides" ]; then
  # Each override follows a comment that gives its reason.
  awk '/^[^#]/ && prev !~ /^#/ { bad = 1 } { prev = $0 } END { exit bad }' \
    "$work"/root/usr/share/lintian/overrides/* || fail "a lintian override without its reason"
fi
bin=$work/root/usr/bin/vexdral
doc=$work/root/usr/share/doc/vexdral
"$bin" --help | grep -q "^usage: vexdral" || fail "vexdral --help"
"$bin" --help | grep -q -- "--version" || fail "vexdral --help does not mention --version"
[ "$("$bin" --version)" = "vexdral $upstream" ] ||
  fail "vexdral --version says '$("$bin" --version)', the package is $version"
[ "$(zcat "$doc/changelog.Debian.gz" | head -n 1)" = "vexdral ($version) unstable; urgency=medium" ] ||
  fail "the changelog does not start with $version: $(zcat "$doc/changelog.Debian.gz" | head -n 1)"
grep -q "<release version=\"$upstream\"" "$work/root/usr/share/metainfo/$appstream_id.metainfo.xml" ||
  fail "the AppStream entry does not name the release $upstream"
printf '%s\n' "$page" | grep -q "^VEXDRAL $upstream " || fail "the manual page does not name $upstream"
# The copyright file names the licence of the program and of each converted font.
for licence in "License: Expat" "License: public-domain" "License: Hershey"; do
  grep -qx "$licence" "$doc/copyright" || fail "the copyright file has no $licence"
done
# The headless script of the package's screenshot, run here on a home (and a
# $HOME) of its own, shows the main screen that the package ships.
status=0
(cd "$work" && HOME=$work "$bin" --headless --home "$work/home" \
   --script "$top/packaging/screenshot.script") >"$work/run.log" 2>&1 </dev/null || status=$?
[ "$status" -eq 0 ] || fail "the headless script ended with $status: $(cat "$work/run.log")"
[ -f "$work/main.png" ] || fail "the headless script wrote no snapshot"
cmp -s "$work/main.png" "$doc/main-screen.png" ||
  fail "the package's main-screen.png is not the main screen the script shows"
[ -f "$work/home/drive_c/VEXDRAL/START.BAT" ] || fail "the first use wrote no START.BAT"
MANPATH=$work/root/usr/share/man MANWIDTH=80 man vexdral 2>/dev/null | grep -q "^NAME" ||
  fail "man vexdral does not show the packaged page"
echo "package_check: $(basename "$deb") installs and runs"
