#!/usr/bin/env bash
# Looks at preview and reference as a user does, under Xvfb with openbox:
#  1 preview.png        an HTML page with a relative picture and style sheet (F12)
#  2 preview-edited.png the same page edited in the editor and previewed again
#  3 template.png       an HTT template previewed (expanded)
#  4 reference.png      the reference window showing a local HTML reference (F11)
#  5 help.png           the program's help page (F1)
#   scripts/preview-screens.sh OUTDIR [DISPLAY]
# Needs xvfb, openbox, xdotool and imagemagick.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(mkdir -p "$1" && cd "$1" && pwd)"
display="${2:-:74}"
bin="${MARKLOOM_BIN:-$here/build/bin/tessel}"
work="$(mktemp -d)"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

mkdir -p "$work/sites/img" "$work/ref" "$work/config/Kestrel-Works" "$work/cache"
python3 - "$work/sites/img/logo.png" <<'PY'
import struct, sys, zlib
w, h = 160, 60
rows = b"".join(b"\0" + b"".join(bytes((30 + x, 90 + y * 2, 200 - x // 2)) for x in range(w)) for y in range(h))
def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                              + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
cat > "$work/sites/style.css" <<'CSS'
body { font-family: sans-serif; background: #fdf6e3; margin: 2em; }
h1 { color: #b58900; border-bottom: 4px solid #268bd2; }
.box { background: #268bd2; color: white; padding: 1em; width: 20em; }
CSS
cat > "$work/sites/index.html" <<'HTML'
<!DOCTYPE html>
<html><head><title>Demo</title><link rel="stylesheet" href="style.css"></head>
<body>
<h1>Styled heading from style.css</h1>
<p><img src="img/logo.png" alt="logo"> a relative picture</p>
<div class="box">A blue box from the style sheet</div>
</body></html>
HTML
cat > "$work/sites/page.htt" <<'HTT'
<!-- #var
title = Expanded from the template
colour = #859900
-->
<!DOCTYPE html>
<html><head><link rel="stylesheet" href="style.css"></head>
<body><h1>[%title]</h1><p style="color: [%colour]">The variables were replaced.</p></body></html>
HTT
cat > "$work/ref/index.htm" <<'HTML'
<!DOCTYPE html><html><head><title>HTML reference</title></head>
<body style="font-family: serif"><h1>HTML reference</h1><ul><li><a href="a.htm">&lt;a&gt; - links</a></li>
<li>&lt;img&gt; - pictures</li><li>&lt;table&gt; - tables</li></ul></body></html>
HTML
printf '[Config]\r\nStdPath=%s/sites/\r\nHTMLHelp=2\r\nHTMLRefPath=%s/ref/index.htm\r\n' "$work" "$work" \
  > "$work/config/Kestrel-Works/tessel.ini"

Xvfb "$display" -screen 0 1400x1000x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
sleep 1
DISPLAY="$display" openbox >/dev/null 2>&1 & pids+=($!)
sleep 1
export DISPLAY="$display" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" HOME="$work"

shot() { sleep "${2:-4}"; import -window root "$out/$1"; echo "screenshot: $out/$1"; }

"$bin" "$work/sites/index.html" >"$work/tessel.log" 2>&1 & prog=$!; pids+=($prog)
sleep 5
xdotool key F12
shot preview.png 12        # the first showing starts the web engine
xdotool key F12            # back to the document
sleep 1
xdotool key ctrl+End
xdotool type --delay 20 '<h2 style="color:#d33682">Edited after the first preview</h2>'
xdotool key F12
shot preview-edited.png 4
xdotool key F12
sleep 1
xdotool key F11
shot reference.png 5
xdotool key F11            # back to the document
sleep 1
xdotool key F1
shot help.png 5
kill "$prog"; wait "$prog" 2>/dev/null || true
# Killed, the program left its page behind (a normal end removes it); the
# next run would rightly ask before replacing it.
rm -f "$work/sites/~tessel.html"

"$bin" "$work/sites/page.htt" >>"$work/tessel.log" 2>&1 & prog=$!; pids+=($prog)
sleep 5
xdotool key F12
shot template.png 12
kill "$prog"; wait "$prog" 2>/dev/null || true
ls "$work/sites"
