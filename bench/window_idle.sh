#!/usr/bin/env bash
# Idle cost of the desktop window: pelm --simulate --display window on an X
# server of its own, left waiting at the title screen and then at the menu.
# For each it prints the CPU time (utime + stime, all threads) the program
# used in 10 s and, where strace is installed, the system calls it made in
# another 10 s. Needs a build with the window, Xvfb and xdotool.
#   bench/window_idle.sh [build folder]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=10
work=$(mktemp -d)
cleanup() {
  [ -n "${pelm:-}" ] && kill "$pelm" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display number no server has taken, from a high range.
for n in $(shuf -i 300-999 -n 50); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
done
exec 3>"$work/ready"
Xvfb ":$n" -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
until [ -s "$work/ready" ]; do sleep 0.1; done
export DISPLAY=":$n"

cp "$(dirname "$0")/../pelminfo.doc" "$work/"
(cd "$work" && exec "$build/pelm" --simulate --display window 2>"$work/stderr") &
pelm=$!
window=$(timeout 15 xdotool search --sync --name '^pelm$' | head -1)

ticks() { awk '{ print $14 + $15 }' "/proc/$pelm/stat"; }
measure() {
  local before after
  sleep 2  # the start-up scan, or the key, settles first
  before=$(ticks)
  sleep "$seconds"
  after=$(ticks)
  echo "$1: $((after - before)) clock ticks of CPU in $seconds s ($(getconf CLK_TCK) a second), $(ls "/proc/$pelm/task" | wc -l) threads"
  if command -v strace >/dev/null && strace -c -o "$work/probe" true 2>/dev/null && grep -q total "$work/probe"; then
    timeout -s INT "$seconds" strace -f -c -p "$pelm" -o "$work/strace" >/dev/null 2>&1 || true
    if grep -q total "$work/strace"; then
      sed 's/^/    /' "$work/strace"
    else
      echo "    no system calls in $seconds s"
    fi
  fi
}

measure "title screen"
xdotool type --window "$window" " "
measure "menu, cursor at the prompt"
