#!/usr/bin/env bash
# Search-in-files benchmark: markloom-cli search (the engine of the "Search in
# files" tab) side by side with grep -rF -c and rg -j1 -F -c on a generated
# tree of 20,000 files / 1 GiB (text files of many kinds, 5% binary files),
# warm page cache, all in the same hyperfine run.
#
#   bench/search_bench.sh [BUILD_DIR] [RUNS]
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
perf="${PERF_SCRIPTS:-/work/shared/perf}"
cli="$build/bin/markloom-cli"
[ -x "$cli" ] || { echo "missing: $cli (build markloom-cli first)" >&2; exit 2; }

"$perf/gen-data.sh" --only search >/dev/null
# shellcheck disable=SC1091
. "${PERFDATA:-/tmp/perfdata}/manifest.env"
dir="$SEARCH" needle="$NEEDLE"

"$perf/peer-search.sh" "$dir" "$needle" --runs "$runs" \
    --cmd "markloom=$cli search $dir --text $needle --case --count"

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
