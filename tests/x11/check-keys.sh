#!/usr/bin/env bash
# Keys pressed as a user presses them: the built program runs on the xcb
# platform under Xvfb with openbox, xdotool sends real X key events, and
# the saved file shows what the keys did. Under X11 Ctrl+Shift+1 reaches
# the program as Ctrl+Shift+"!"; the editor must still take it for "Set
# marker 1".
#   tests/x11/check-keys.sh BIN_DIR
# Exit 77 (skipped) only when Xvfb is not installed; a missing openbox or
# xdotool fails, as does a program that does not come up.
set -euo pipefail
bin="${1:?usage: $0 BIN_DIR}"
if ! command -v Xvfb >/dev/null; then
  echo "SKIPPED: Xvfb is not installed (Debian package xvfb)"
  exit 77
fi
for p in openbox:openbox xdotool:xdotool; do
  command -v "${p%%:*}" >/dev/null || { echo "FAILED: ${p%%:*} missing (Debian package ${p##*:})"; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/markloom-x11.XXXXXX")"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A user of its own: nothing of the host's home, settings or runtime folder.
mkdir -p "$work/home/.config" "$work/home/.local/share" "$work/run" "$work/site"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY LANGUAGE
printf '[Config]\r\nStdPath=%s/\r\n' "$work/site" >"$work/tessel.ini"
page="$work/site/page.html"
printf 'one\ntwo\nthree\nfour\n' >"$page"

# Xvfb picks a free display itself and writes its number: no race with
# other servers on the machine. MARKLOOM_TEST_DISPLAY pins one instead.
if [ -n "${MARKLOOM_TEST_DISPLAY:-}" ]; then
  Xvfb "$MARKLOOM_TEST_DISPLAY" -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY="$MARKLOOM_TEST_DISPLAY"
else
  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "FAILED: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
  export DISPLAY=":$(tr -dc 0-9 <"$work/display")"
fi
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

# The program lists the documents it holds in the report once its event
# loop runs: the keys are sent only when the page is open and shown.
MARKLOOM_DOCUMENT_REPORT="$work/documents" "$bin/tessel" -newinstance "-ini:$work/tessel.ini" "$page" \
  >"$work/tessel.log" 2>&1 &
prog=$!
pids+=($prog)
window=""
for _ in $(seq 600); do
  if grep -qxF "$page" "$work/documents" 2>/dev/null; then
    window="$(xdotool search --onlyvisible --pid "$prog" 2>/dev/null | head -n1 || true)"
    [ -n "$window" ] && break
  fi
  kill -0 "$prog" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "FAILED: the program did not show the page within 60 s"
  cat "$work/tessel.log"
  exit 1
fi
sleep 1
xdotool windowactivate --sync "$window" 2>/dev/null || true

# Marker 1 on "three", marker 0 on "two" (Ctrl+Shift+1 and Ctrl+Shift+0:
# "!" and ")" on the keyboard), then back to each with Ctrl+digit and type.
xdotool key --delay 80 ctrl+Home Down Down ctrl+shift+1 Up ctrl+shift+0 ctrl+End
xdotool key --delay 80 ctrl+1
xdotool type --delay 40 X
xdotool key --delay 80 ctrl+0
xdotool type --delay 40 Y
xdotool key --delay 80 ctrl+s

want=$'one\nYtwo\nXthree\nfour'
got=""
for _ in $(seq 100); do
  got="$(cat "$page")"
  [ "$got" = "$want" ] && break
  sleep 0.1
done
if [ "$got" != "$want" ]; then
  echo "FAILED: the page holds"
  printf '%s\n' "$got"
  echo "expected"
  printf '%s\n' "$want"
  if [ -n "${MARKLOOM_SCREENS_DIR:-}" ] && command -v import >/dev/null; then
    import -window root "$MARKLOOM_SCREENS_DIR/x11-keys-failed.png" || true
  fi
  exit 1
fi
echo "passed: Ctrl+Shift+digit set the markers and Ctrl+digit went to them under X11"
