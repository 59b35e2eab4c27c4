#!/bin/sh
# Idle CPU of the windowed system: starts it under a virtual X server, lets it
# settle, and measures the CPU time it uses in 10 s while nobody touches it.
#
#   bench/idle_cpu.sh [path/to/vexdral]     (default: build/vexdral)
set -u

BIN=${1:-build/vexdral}
SETTLE=3
MEASURE=10

if [ ! -x "$BIN" ]; then
  echo "idle_cpu: no program at $BIN" >&2
  exit 2
fi
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "idle_cpu: Xvfb is not installed" >&2
  exit 2
fi

# A free display number.
N=91
while [ -e "/tmp/.X$N-lock" ] || [ -e "/tmp/.X11-unix/X$N" ]; do
  N=$((N + 1))
  if [ "$N" -gt 199 ]; then
    echo "idle_cpu: no free X display number" >&2
    exit 2
  fi
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vexdral-idle.XXXXXX")
HOME_DIR="$WORK/home"
LOG="$WORK/output"
XPID=""
VPID=""
cleanup() {
  [ -n "$VPID" ] && kill "$VPID" 2>/dev/null && wait "$VPID" 2>/dev/null
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null && wait "$XPID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

Xvfb ":$N" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
XPID=$!
i=0
while [ ! -e "/tmp/.X11-unix/X$N" ]; do
  i=$((i + 1))
  if [ "$i" -gt 50 ] || ! kill -0 "$XPID" 2>/dev/null; then
    echo "idle_cpu: Xvfb did not start on :$N" >&2
    exit 2
  fi
  sleep 0.1
done

DISPLAY=":$N" "$BIN" --home "$HOME_DIR" </dev/null >"$LOG" 2>&1 &
VPID=$!
sleep "$SETTLE"

# utime + stime of a running process in clock ticks; fails once it has ended.
ticks() {
  [ -r "/proc/$1/stat" ] || return 1
  sed 's/^.*) //' "/proc/$1/stat" | awk '$1 == "Z" || $1 == "X" { exit 1 } { print $12 + $13 }'
}

if ! T0=$(ticks "$VPID"); then
  echo "idle_cpu: vexdral ended during start-up; its output:" >&2
  cat "$LOG" >&2
  exit 1
fi
sleep "$MEASURE"
if ! T1=$(ticks "$VPID"); then
  echo "idle_cpu: vexdral ended while being measured; its output:" >&2
  cat "$LOG" >&2
  exit 1
fi

HZ=$(getconf CLK_TCK)
awk -v t0="$T0" -v t1="$T1" -v hz="$HZ" -v s="$MEASURE" 'BEGIN {
  cpu = (t1 - t0) / hz
  printf "idle CPU: %.2f s in %d s (%.1f%% of one core)\n", cpu, s, 100 * cpu / s
}'
