#!/usr/bin/env bash
# Every figure of VEXDRAL's performance against its limit, as one table.
# Each figure is a count, or a ratio to a reference measured in the same run
# (the machine may be busy; only counts and ratios are stable).
#
#   bench/run_all.sh BUILD_DIR      (a Release build: -DCMAKE_BUILD_TYPE=Release)
#
# Needs Xvfb, xdotool and strace for the window rows, povray for the cycle.
set -u

B=${1:-build}
BIN="$B/vexdral"
[ -x "$BIN" ] || { echo "run_all: no program at $BIN" >&2; exit 2; }
HZ=$(getconf CLK_TCK)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/vexdral-bench.XXXXXX")
XPID=""
VPID=""
cleanup() {
  [ -n "$VPID" ] && kill "$VPID" 2>/dev/null && wait "$VPID" 2>/dev/null
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null && wait "$XPID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

row() { printf '%-46s %14s %14s  %s\n' "$1" "$2" "$3" "$4"; }
verdict() { awk -v f="$1" -v l="$2" 'BEGIN { print (f <= l) ? "ok" : "OVER" }'; }

# A home past its first use, made by a headless run.
home() {
  printf 'click 320 270\nclick 300 147\ntype C:\\POV\nkey Enter\nclick 230 216\nwait 500\n' >"$WORK/first.txt"
  "$BIN" --headless --home "$1" --script "$WORK/first.txt" >/dev/null 2>&1
  [ -f "$1/drive_c/VEXDRAL/START.BAT" ]
}

ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
# The window's counts (wake-ups, frames), asked with SIGUSR1.
counts() {
  kill -USR1 "$VPID"
  sleep 0.2
  tail -n 1 "$WORK/log" | awk '/window:/ { print $3, $5 }'
}

start_window() {  # scale
  VEXDRAL_WINDOW_STATS=1 DISPLAY=":$N" "$BIN" --home "$WORK/home" --scale "$1" </dev/null >"$WORK/log" 2>&1 &
  VPID=$!
  sleep 3
  W=$(DISPLAY=":$N" xdotool search --onlyvisible --name '^VEXDRAL$' | head -n 1)
  DISPLAY=":$N" xdotool mousemove --window "$W" "$((320 * $1))" "$((240 * $1))"
  sleep 1
}
stop_window() { kill "$VPID" 2>/dev/null; wait "$VPID" 2>/dev/null; VPID=""; }
click() { DISPLAY=":$N" xdotool mousemove --window "$W" "$1" "$2" click 1; }

# Wake-ups a second over 10 s of the window as it is.
wakeups() {
  set -- $(counts)
  w0=$1
  sleep 10
  set -- $(counts)
  awk -v a="$w0" -v b="$1" 'BEGIN { printf "%.1f", (b - a) / 10 }'
}

echo "VEXDRAL against its limits (figure, limit)"
row "measure" "figure" "limit" ""

if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  N=91
  while [ -e "/tmp/.X$N-lock" ] || [ -e "/tmp/.X11-unix/X$N" ]; do N=$((N + 1)); done
  Xvfb ":$N" -noreset -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
  XPID=$!
  sleep 1
  home "$WORK/home" || { echo "run_all: no home" >&2; exit 1; }

  start_window 1
  f=$(wakeups)
  row "wake-ups/s, idle main screen" "$f" "~0 (<=0.5)" "$(verdict "$f" 0.5)"
  click 600 43   # HELP, then ABOUT: the about box waits for OK
  sleep 0.5
  click 590 68
  sleep 1
  f=$(wakeups)
  row "wake-ups/s, modal dialog" "$f" "~0 (<=0.5)" "$(verdict "$f" 0.5)"
  stop_window

  start_window 1
  click 600 72   # the height: an entry with its blinking cursor
  sleep 1
  f=$(wakeups)
  row "wake-ups/s, text entry (cursor blinks)" "$f" "4 (<=5)" "$(verdict "$f" 5)"
  stop_window

  for way in auto renderer; do
    if [ "$way" = auto ]; then export VEXDRAL_PRESENT=""; else export VEXDRAL_PRESENT=renderer; fi
    start_window 2
    moves=""
    i=0
    while [ $i -lt 450 ]; do  # about 90 moves a second for 5 s
      moves="$moves mousemove --window $W $((200 + (i * 7) % 800)) $((200 + (i * 3) % 500)) sleep 0.011"
      i=$((i + 1))
    done
    set -- $(counts)
    f0=$2
    t0=$(ticks "$VPID")
    s0=$(date +%s.%N)
    DISPLAY=":$N" xdotool $moves
    s1=$(date +%s.%N)
    t1=$(ticks "$VPID")
    set -- $(counts)
    f1=$2
    stop_window
    fps=$(awk -v a="$f0" -v b="$f1" -v s0="$s0" -v s1="$s1" 'BEGIN { printf "%.0f", (b - a) / (s1 - s0) }')
    cpu=$(awk -v a="$t0" -v b="$t1" -v hz="$HZ" -v s0="$s0" -v s1="$s1" 'BEGIN { printf "%.1f", 100 * (b - a) / hz / (s1 - s0) }')
    per=$(awk -v a="$t0" -v b="$t1" -v hz="$HZ" -v fa="$f0" -v fb="$f1" 'BEGIN { printf "%.3f", 1000 * (b - a) / hz / ((fb - fa) > 0 ? fb - fa : 1) }')
    if [ "$way" = auto ]; then
      row "frames/s, pointer moving (~90/s, scale 2)" "$fps" "62.5 (16 ms)" "$(verdict "$fps" 62.5)"
      row "CPU % of a core, pointer moving" "$cpu" "a few (<=5)" "$(verdict "$cpu" 5)"
      row "CPU ms per changed frame (scale 2)" "$per" "0.13" "$(verdict "$per" 0.13)"
    else
      row "  the same through the GL renderer: ms/frame" "$per" "(reference)" ""
    fi
  done
  unset VEXDRAL_PRESENT
else
  echo "(no Xvfb or xdotool: the window rows are left out)"
fi

for n in 10000 100000; do
  "$B/limits_bench" listing $n | awk '{ v = $(NF - 2); l = $(NF - 1); $(NF - 2) = $(NF - 1) = $NF = ""; printf "%-46s %14s %14s  %s\n", $0, v, l, (v + 0 <= l + 0) ? "ok" : "OVER" }'
done
"$B/limits_bench" repaint | awk '{ v = $(NF - 2); l = $(NF - 1); $(NF - 2) = $(NF - 1) = $NF = ""; printf "%-46s %14s %14s  %s\n", $0, v, l, (v + 0 <= l + 0) ? "ok" : "OVER" }'

# A headless run that writes one snapshot, against a bare program that
# writes a PNG: CPU of 20 runs each.
[ -d "$WORK/home" ] || home "$WORK/home"
printf 'snap %s/snap.png\n' "$WORK" >"$WORK/snap.txt"
cpu_of() {  # command...: user + system seconds of 20 runs
  TIMEFORMAT='%3U %3S'
  { time (i=0; while [ $i -lt 20 ]; do "$@" >/dev/null 2>&1; i=$((i + 1)); done) ; } 2>&1 | awk '{ print $1 + $2 }'
}
a=$(cpu_of "$BIN" --headless --home "$WORK/home" --script "$WORK/snap.txt")
b=$(cpu_of "$B/bare_png" "$WORK/bare.png")
f=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }')
row "headless run CPU / bare PNG program" "${f}x" "2x" "$(verdict "$f" 2)"

# Syncs of a launch ("RUN POV") of an unchanged option set: the first launch
# in the home writes its files; the next one finds the option file, SL.FL
# and E.BAT holding the same bytes and writes none of them.
if command -v strace >/dev/null && command -v povray >/dev/null; then
  printf 'click 160 428\nwait 3000\n' >"$WORK/launch.txt"
  "$BIN" --headless --home "$WORK/home" --script "$WORK/launch.txt" >/dev/null 2>&1
  strace -f -y -e trace=fsync,fdatasync -o "$WORK/strace" \
    "$BIN" --headless --home "$WORK/home" --script "$WORK/launch.txt" >"$WORK/launch.log" 2>&1
  f=$(grep -c 'sync(' "$WORK/strace")
  grep -q 'POV-Ray' "$WORK/launch.log" || f="no launch"
  row "fsyncs of a launch, option set unchanged" "$f" "~0" "$(verdict "$f" 0)"
  grep 'sync(' "$WORK/strace" | sed 's/^[0-9]* *//; s/) *= .*//' | sort | uniq -c | sed 's/^/    /'
fi
if [ -x "$B/render_cycle_bench" ] && command -v povray >/dev/null; then
  echo "the cycle against POV-Ray directly (render_cycle_bench):"
  "$B/render_cycle_bench" 2>/dev/null | grep -E "renders through the cycle" | sed 's/^/  /'
fi
# The cluster's figures, on the local cluster of the tests (root, Slurm and
# munge installed); printed, not judged.
if [ -x "$B/cluster_bench" ] && [ "$(id -u)" = 0 ] && command -v slurmctld >/dev/null &&
  command -v povray >/dev/null; then
  echo "a local Slurm cluster of three nodes (cluster_bench):"
  "$B/cluster_bench" | sed 's/^/  /'
fi
