#!/usr/bin/env bash
# Looks at the program as a user would: starts it under Xvfb, optionally
# types keys with xdotool, and saves a screenshot of the whole screen.
#   scripts/screenshot.sh OUT.png [seconds] [xdotool args...] -- [program args...]
set -euo pipefail
out="$1"; shift
wait="${1:-4}"; shift || true
keys=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do keys+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${MARKLOOM_BIN:-$here/build/bin/tessel}"
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm=""
trap 'kill $prog $wm $xvfb 2>/dev/null || true' EXIT
sleep 1
# A window manager makes the window active, so shortcuts work as for a user.
if command -v openbox >/dev/null; then DISPLAY="$display" openbox >/dev/null 2>&1 & wm=$!; sleep 1; fi
DISPLAY="$display" "$bin" "$@" &
prog=$!
sleep "$wait"
if [ "${#keys[@]}" -gt 0 ]; then DISPLAY="$display" xdotool "${keys[@]}"; sleep 1; fi
DISPLAY="$display" import -window root "$out"
echo "screenshot: $out"
