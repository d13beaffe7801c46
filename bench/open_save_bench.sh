#!/usr/bin/env bash
# Open-to-editable and save times of large documents, with peak memory,
# under Xvfb; KWrite and Geany open the same files for comparison when they
# are installed (Debian packages kwrite, geany, plus xdotool to see their
# windows appear).
#
#   bench/open_save_bench.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR must be configured with -DMARKLOOM_BUILD_BENCH=ON and have the
# target bench_document_open built. Needs python3 to generate the files.
# "Editable" for Markloom: the file is loaded into the document window and
# the editor has painted its first screen. For the other editors: their
# window carrying the file's name has appeared (an approximation; both load
# before they title the window). Peak memory is VmHWM.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
runs="${2:-3}"
prog="$build/bin/bench_document_open"
[ -x "$prog" ] || { echo "missing $prog (configure with -DMARKLOOM_BUILD_BENCH=ON)"; exit 2; }
work="${BENCH_WORK:-/tmp/markloom-bench}"
mkdir -p "$work"

python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
random.seed(1)
words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor caf\u00e9 gr\u00fc\u00dfe".split()
def html(path, target):
    if os.path.exists(path) and os.path.getsize(path) >= target: return
    with open(path, "wb") as f:
        f.write(b'<!DOCTYPE html>\r\n<html><head>\r\n<meta http-equiv="Content-Type" content="text/html; charset=UTF-8">\r\n<title>Bench</title>\r\n</head><body>\r\n')
        size, i = 0, 0
        while size < target:
            line = ('<div class="c%d"><p id="p%d">%s <a href="page%d.html">link</a> &amp; <b>%s</b></p></div>\r\n' % (i % 7, i, " ".join(random.choice(words) for _ in range(12)), i, random.choice(words))).encode()
            f.write(line); size += len(line); i += 1
        f.write(b'</body></html>\r\n')
def js(path, target):
    if os.path.exists(path) and os.path.getsize(path) >= target: return
    parts, size, i = [], 0, 0
    while size < target:
        s = 'function f%d(a,b){var x="s%d";return a+b*%d;}' % (i, i, i)
        parts.append(s); size += len(s); i += 1
    open(path, "wb").write("".join(parts).encode())
html(os.path.join(work, "page-10MB.html"), 10 * 1000 * 1000)
html(os.path.join(work, "page-100MB.html"), 100 * 1000 * 1000)
js(os.path.join(work, "min-5MB.js"), 5 * 1000 * 1000)
PY

disp=":97"
Xvfb "$disp" -screen 0 1600x1000x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
export DISPLAY="$disp"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

markloom() {
  local file="$1" type="$2" open=() save=() mem=()
  for _ in $(seq "$runs"); do
    line="$("$prog" "$work/$file" --type "$type" 2>/dev/null)"
    open+=("$(sed -E 's/.*open_to_editable_ms=([0-9]+).*/\1/' <<<"$line")")
    save+=("$(sed -E 's/.*save_ms=([0-9-]+).*/\1/' <<<"$line")")
    mem+=("$(sed -E 's/.*peak_rss_mib=([0-9.]+).*/\1/' <<<"$line")")
  done
  printf "%-16s %-10s open %6s ms  save %6s ms  peak %7s MiB\n" "$file" markloom \
    "$(printf '%s\n' "${open[@]}" | median)" "$(printf '%s\n' "${save[@]}" | median)" \
    "$(printf '%s\n' "${mem[@]}" | median)"
}

other() {
  local editor="$1" file="$2"
  command -v "$editor" >/dev/null && command -v xdotool >/dev/null || { printf "%-16s %-10s (not installed)\n" "$file" "$editor"; return; }
  local times=() mems=()
  for _ in $(seq "$runs"); do
    local start end pid
    start=$(date +%s%N)
    case "$editor" in
      geany) geany -i -m -n -p -s "$work/$file" >/dev/null 2>&1 & ;;
      kwrite) kwrite "$work/$file" >/dev/null 2>&1 & ;;
    esac
    pid=$!
    timeout 120 xdotool search --sync --onlyvisible --name "$file" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    sleep 1
    times+=($(( (end - start) / 1000000 )))
    mems+=("$(awk '/VmHWM/ {printf "%.1f", $2/1024}' /proc/$pid/status 2>/dev/null || echo -)")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  printf "%-16s %-10s open %6s ms                 peak %7s MiB\n" "$file" "$editor" \
    "$(printf '%s\n' "${times[@]}" | median)" "$(printf '%s\n' "${mems[@]}" | median)"
}

for f in page-10MB.html:html page-100MB.html:html min-5MB.js:js; do
  file="${f%%:*}"; type="${f##*:}"
  markloom "$file" "$type"
  other kwrite "$file"
  other geany "$file"
done
