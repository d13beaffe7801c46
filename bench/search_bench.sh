#!/usr/bin/env bash
# Search-in-files benchmark: markloom-cli search (the engine of the "Search in
# files" tab) side by side with grep -rF -c and rg -j1 -F -c on a generated
# tree of 20,000 files / 1 GiB (text files of many kinds, 5% binary files),
# warm page cache, all in the same hyperfine run.
#
#   bench/search_bench.sh [BUILD_DIR] [RUNS] [ROUNDS]
#
# Two parts, both warm cache:
# 1. peer-search.sh: hyperfine, RUNS runs of each command one after the
#    other (default 10), with its count check;
# 2. ROUNDS interleaved rounds (default 15): each round runs every command
#    once, in an order that rotates from round to round, so a change in the
#    machine's load falls on all of them alike. Wall time and CPU time
#    (user + system, from wait4) per run; medians and their ratios, and the
#    load average before and after. Output goes through a pipe, as in
#    peer-search.sh (GNU grep acts like -q when its output is /dev/null).
#
# Uses /work/shared/perf/gen-data.sh (the tree, deterministic, cached under
# /tmp/perfdata) and peer-search.sh (hyperfine, count check); override the
# folder with PERF_SCRIPTS. Our command searches case-sensitively (--case) as
# grep -F does and prints FILE:HITS lines (--count), which the count check
# sums like grep -c output (the needle occurs at most once per line).
# Peak memory (maximum resident set) comes from /usr/bin/time -v, one run
# each after the timing.
# Targets: <= 1.0 x grep, <= 1.3 x rg -j1.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${MARKLOOM_BUILD_DIR:-$here/build}}"
runs="${2:-10}"
rounds="${3:-15}"
perf="${PERF_SCRIPTS:-/work/shared/perf}"
cli="$build/bin/markloom-cli"
[ -x "$cli" ] || { echo "missing: $cli (build markloom-cli first)" >&2; exit 2; }

"$perf/gen-data.sh" --only search >/dev/null
# shellcheck disable=SC1091
. "${PERFDATA:-/tmp/perfdata}/manifest.env"
dir="$SEARCH" needle="$NEEDLE"

"$perf/peer-search.sh" "$dir" "$needle" --runs "$runs" \
    --cmd "markloom=$cli search $dir --text $needle --case --count"

echo "load_before: $(cut -d' ' -f1-3 /proc/loadavg)"
LC_ALL=C.UTF-8 /usr/bin/python3 - "$rounds" \
    "grep=grep -rF -c $needle $dir" \
    "rg_j1=rg -F -c -j1 $needle $dir" \
    "rg=rg -F -c $needle $dir" \
    "markloom=$cli search $dir --text $needle --case --count" <<'PYEOF'
import os, statistics, subprocess, sys, time
rounds = int(sys.argv[1])
cmds = [a.split("=", 1) for a in sys.argv[2:]]
wall = {n: [] for n, _ in cmds}
cpu = {n: [] for n, _ in cmds}
for r in range(rounds):
    k = r % len(cmds)
    for name, cmd in cmds[k:] + cmds[:k]:
        t0 = time.perf_counter()
        p = subprocess.Popen(cmd.split(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        for _ in iter(lambda: p.stdout.read(65536), b""):
            pass
        _, status, ru = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
        wall[name].append(time.perf_counter() - t0)
        cpu[name].append(ru.ru_utime + ru.ru_stime)
print("interleaved_rounds: %d" % rounds)
base_w = statistics.median(wall[cmds[0][0]]); base_c = statistics.median(cpu[cmds[0][0]])
for name, _ in cmds:
    w = statistics.median(wall[name]); c = statistics.median(cpu[name])
    print("%s_wall_median_s: %.3f" % (name, w))
    print("%s_cpu_median_s: %.3f" % (name, c))
    print("%s_wall_ratio_to_grep: %.2f" % (name, w / base_w))
    print("%s_cpu_ratio_to_grep: %.2f" % (name, c / base_c))
mw = statistics.median(wall["markloom"]); mc = statistics.median(cpu["markloom"])
print("markloom_wall_ratio_to_rg_j1: %.2f" % (mw / statistics.median(wall["rg_j1"])))
print("markloom_cpu_ratio_to_rg_j1: %.2f" % (mc / statistics.median(cpu["rg_j1"])))
PYEOF
echo "load_after: $(cut -d' ' -f1-3 /proc/loadavg)"

peak() { # NAME COMMAND...
    local name=$1; shift
    local kb
    kb=$( (/usr/bin/time -v "$@" >/dev/null) 2>&1 | sed -n 's/.*Maximum resident set size (kbytes): //p')
    echo "${name}_peak_rss_kb: $kb"
}
export LC_ALL=C.UTF-8
peak grep grep -rF -c "$needle" "$dir"
peak rg_j1 rg -F -c -j1 "$needle" "$dir"
peak markloom "$cli" search "$dir" --text "$needle" --case --count
