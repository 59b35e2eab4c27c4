#!/bin/sh
# Installs VEXDRAL as a Linux program and as a Debian package, and runs what
# was installed: `cmake --install` into a staging directory, `cpack -G DEB`,
# the package unpacked into a clean directory, `vexdral --help`, a headless
# script on a home of its own, and the manual page through man.
#
#   package_check.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package_check: $*" >&2; exit 1; }

# --- cmake --install: the program, its desktop entry, icons and manual page.
cmake --install "$build" --prefix "$work/usr" >/dev/null
for f in bin/vexdral share/applications/vexdral.desktop share/man/man1/vexdral.1.gz \
         share/icons/hicolor/32x32/apps/vexdral.png share/icons/hicolor/48x48/apps/vexdral.png \
         share/icons/hicolor/64x64/apps/vexdral.png share/icons/hicolor/128x128/apps/vexdral.png; do
  [ -f "$work/usr/$f" ] || fail "cmake --install did not put $f"
done
[ -x "$work/usr/bin/vexdral" ] || fail "bin/vexdral is not executable"
desktop=$work/usr/share/applications/vexdral.desktop
for line in "Type=Application" "Exec=vexdral" "Icon=vexdral" "Terminal=false"; do
  grep -qx "$line" "$desktop" || fail "the desktop entry lacks $line"
done
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop"; fi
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

# --- cpack: a Debian package with the right dependencies.
cpack -G DEB -B "$work/pkg" --config "$build/CPackConfig.cmake" >/dev/null
deb=$(ls "$work"/pkg/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for dep in povray libsdl2-2.0-0 libpng16-16; do
  printf '%s\n' "$depends" | grep -q "$dep" || fail "the package does not depend on $dep: $depends"
done

# --- Unpacked into a clean directory, it runs.
dpkg-deb -x "$deb" "$work/root"
bin=$work/root/usr/bin/vexdral
"$bin" --help | grep -q "^usage: vexdral" || fail "vexdral --help"
printf 'click 320 270\nclick 300 147\ntype C:\\POV\nkey Enter\nclick 230 216\nwait 300\nsnap %s\nclick 220 428\n' \
  "$work/main.png" >"$work/script"
status=0
"$bin" --headless --home "$work/home" --script "$work/script" >"$work/run.log" 2>&1 </dev/null || status=$?
[ "$status" -eq 0 ] || fail "the headless script ended with $status: $(cat "$work/run.log")"
[ -f "$work/main.png" ] || fail "the headless script wrote no snapshot"
[ -f "$work/home/drive_c/VEXDRAL/START.BAT" ] || fail "the first use wrote no START.BAT"
MANPATH=$work/root/usr/share/man MANWIDTH=80 man vexdral 2>/dev/null | grep -q "^NAME" ||
  fail "man vexdral does not show the packaged page"
echo "package_check: $(basename "$deb") installs and runs"
