#!/usr/bin/env bash
# Many hits on one long line (a minified script): a 4 MB file of one line
# holding a literal 20,000 times, searched case-sensitively and listing every
# hit, by
#   grep      grep -o -F LITERAL FILE          (the peer: one line per hit)
#   cli       markloom-cli search FILE --text LITERAL --case
#   tab       bench_search_tab DIR LITERAL     (the "Search in files" tab of
#             the main window, offscreen: from "Start search" until the
#             results tree holds every hit)
# in ROUNDS interleaved rounds (default 7; each round runs all three, in an
# order rotating from round to round), output through a pipe. Wall time and
# CPU time (user + system) per run from wait4, peak memory (maximum resident
# set) from /usr/bin/time; medians. The program's start is measured the same way: the
# command line on an empty file, and the tab's own figure of the memory it
# had before the search.
#   bench/search_longline_bench.sh [BUILD_DIR] [ROUNDS]
# Targets: <= 2x grep's time, <= 50 MB above the program's start.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${MARKLOOM_BUILD_DIR:-$here/build}}"
rounds="${2:-7}"
cli="$build/bin/markloom-cli"
tab="$build/bin/bench_search_tab"
for b in "$cli" "$tab"; do [ -x "$b" ] || { echo "missing: $b" >&2; exit 2; }; done
work=$(mktemp -d /tmp/search-longline.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/site"
LC_ALL=C.UTF-8 /usr/bin/python3 - "$work/site/min.js" <<'PYEOF'
import random, sys
random.seed(7)
alphabet = "abcdefghijklmnopqrstuvwxyz0123456789(){};,.=+-*/ "
parts = []
for i in range(20000):
    filler = "".join(random.choice(alphabet) for _ in range(194))
    parts.append("TESSEL" + filler)
line = "".join(parts)[: 4 * 1024 * 1024 - 1]
open(sys.argv[1], "w").write(line + "\n")
PYEOF
: >"$work/empty.js"
echo "file_bytes: $(stat -c %s "$work/site/min.js")"
echo "grep_hits: $(grep -o -F TESSEL "$work/site/min.js" | wc -l)"
echo "load_before: $(cut -d' ' -f1-3 /proc/loadavg)"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
/usr/bin/python3 - "$rounds" "$work" "$cli" "$tab" <<'PYEOF'
import os, statistics, subprocess, sys, time
rounds, work, cli, tab = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
f = work + "/site/min.js"
cmds = [
    ("grep", ["grep", "-o", "-F", "TESSEL", f]),
    ("cli", [cli, "search", f, "--text", "TESSEL", "--case"]),
    ("tab", [tab, work + "/site", "TESSEL", "--types", "js"]),
]
# Peak memory through /usr/bin/time: the rusage of a child forked from this
# interpreter would count the interpreter's own pages.
peakfile = work + "/peak"
def run(cmd):
    t0 = time.perf_counter()
    p = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peakfile] + cmd, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
    out = b"".join(iter(lambda: p.stdout.read(65536), b""))
    _, status, ru = os.wait4(p.pid, 0)
    return time.perf_counter() - t0, ru.ru_utime + ru.ru_stime, int(open(peakfile).read().split()[-1]), out
wall = {n: [] for n, _ in cmds}; cpu = {n: [] for n, _ in cmds}; rss = {n: [] for n, _ in cmds}
above = []
# The tab's own time: from "Start search" until the tree holds every hit,
# without the window's start and end, which the process time includes.
searched = []
lines = {}
for r in range(rounds):
    k = r % len(cmds)
    for name, cmd in cmds[k:] + cmds[:k]:
        w, c, m, out = run(cmd)
        wall[name].append(w); cpu[name].append(c); rss[name].append(m)
        if name == "tab":
            figs = dict(l.split(": ") for l in out.decode().splitlines() if ": " in l)
            above.append(int(figs["search_tab_peak_above_start_kb"]))
            searched.append(float(figs["search_tab_s"]))
            lines[name] = int(figs["search_tab_entries"])
        else:
            lines[name] = out.count(b"\n")
cli_start = run([cli, "search", work + "/empty.js", "--text", "TESSEL", "--case"])[2]
print("interleaved_rounds: %d" % rounds)
for name, _ in cmds:
    print("%s_hits_listed: %d" % (name, lines[name]))
bw = statistics.median(wall["grep"]); bc = statistics.median(cpu["grep"])
for name, _ in cmds:
    w = statistics.median(wall[name]); c = statistics.median(cpu[name])
    print("%s_wall_median_s: %.3f (min %.3f, max %.3f)" % (name, w, min(wall[name]), max(wall[name])))
    print("%s_cpu_median_s: %.3f" % (name, c))
    print("%s_wall_ratio_to_grep: %.2f" % (name, w / bw))
    print("%s_cpu_ratio_to_grep: %.2f" % (name, c / bc))
    print("%s_peak_rss_kb: %d" % (name, statistics.median(rss[name])))
print("cli_start_rss_kb: %d" % cli_start)
print("cli_peak_above_start_kb: %d" % (statistics.median(rss["cli"]) - cli_start))
print("tab_peak_above_start_kb: %d (max %d)" % (statistics.median(above), max(above)))
print("tab_search_median_s: %.3f (min %.3f, max %.3f)" % (statistics.median(searched), min(searched), max(searched)))
print("tab_search_ratio_to_grep: %.2f" % (statistics.median(searched) / bw))
PYEOF
echo "load_after: $(cut -d' ' -f1-3 /proc/loadavg)"
