#!/usr/bin/env bash
# "F12 to painted preview" for a 200 KB page, against the floor of a plain
# QWebEngineView test program loading the same page, under Xvfb + openbox.
#
#   bench/preview_bench.sh [BUILD_DIR] [PROCESSES] [ROUNDS] [DISPLAY]
#
# BUILD_DIR must be configured with -DMARKLOOM_BUILD_BENCH=ON and have the
# target bench_preview built. Each process measures a cold first showing
# (the web engine's processes start) and ROUNDS-1 warm ones (the page
# edited, F12 back in the document, F12 again); the two programs alternate.
# Prints the medians in milliseconds and the ratio Markloom / plain.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
procs="${2:-5}"
rounds="${3:-8}"
display="${4:-:74}"
prog="$build/bin/bench_preview"
[ -x "$prog" ] || { echo "missing $prog (configure with -DMARKLOOM_BUILD_BENCH=ON)"; exit 2; }
work="$(mktemp -d)"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

mkdir -p "$work/plain" "$work/markloom"
python3 - "$work/page.html" <<'PY'
import random, sys
random.seed(7)
words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor caf\u00e9".split()
out = ['<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>Bench</title>\n'
       '<style>p{margin:.3em 0} .c3{color:#268bd2} table{border-collapse:collapse} td{border:1px solid #ccc}</style>\n'
       '</head><body style="margin:0">\n<div id="m" style="background:#000000;height:40px"></div>\n']
size, i = sum(len(s) for s in out), 0
while size < 200 * 1000:
    if i % 25 == 0:
        s = '<table>' + ''.join('<tr><td>%d</td><td>%s</td></tr>' % (j, random.choice(words)) for j in range(5)) + '</table>\n'
    else:
        s = '<div class="c%d"><p id="p%d">%s <a href="p%d.html">link</a> <b>%s</b></p></div>\n' % (
            i % 7, i, " ".join(random.choice(words) for _ in range(12)), i, random.choice(words))
    out.append(s); size += len(s.encode()); i += 1
out.append('</body></html>\n')
open(sys.argv[1], "w", encoding="utf-8").write("".join(out))
PY
cp "$work/page.html" "$work/plain/page.html"
cp "$work/page.html" "$work/markloom/page.html"
echo "page: $(stat -c %s "$work/page.html") bytes"

Xvfb "$display" -screen 0 1400x1000x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
sleep 1
DISPLAY="$display" openbox >/dev/null 2>&1 & pids+=($!)
sleep 1
export DISPLAY="$display" XDG_CACHE_HOME="$work/cache"

for ((p = 0; p < procs; p++)); do
  for mode in plain markloom; do
    HOME="$work/$mode" "$prog" "$mode" "$work/$mode/page.html" "$rounds" 2>/dev/null | sed "s/^/$mode /" >> "$work/times"
  done
done

python3 - "$work/times" <<'PY'
import statistics, sys
t = {}
for line in open(sys.argv[1]):
    mode, _, r, ms = line.split()
    ms = int(ms)
    if ms < 0: continue
    t.setdefault((mode, "cold" if r == "0" else "warm"), []).append(ms)
for kind in ("cold", "warm"):
    p, m = t.get(("plain", kind), []), t.get(("markloom", kind), [])
    if not p or not m: continue
    mp, mm = statistics.median(p), statistics.median(m)
    print("%-4s plain QWebEngineView median %7.1f ms (n=%d, min %d)   markloom F12 median %7.1f ms (n=%d, min %d)   ratio %.2f"
          % (kind, mp, len(p), min(p), mm, len(m), min(m), mm / mp))
    if len(p) >= 4 and len(m) >= 4:
        qp, qm = statistics.quantiles(p, n=4), statistics.quantiles(m, n=4)
        print("     quartiles plain %s   markloom %s   means %.1f / %.1f ratio %.2f"
              % ([round(x) for x in qp], [round(x) for x in qm], statistics.mean(p), statistics.mean(m),
                 statistics.mean(m) / statistics.mean(p)))
PY
