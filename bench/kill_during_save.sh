#!/usr/bin/env bash
# Kills the program's writers with SIGKILL at random moments while they save
# a document, the settings file and a project file, N times each (default
# 1000), and counts torn files: files that are neither the old nor the new
# version afterwards (a mix, cut short, empty or missing). Also counts the
# temporary files left beside them.
#
#   bench/kill_during_save.sh [N]
#
# Runs the reliability test program of BUILD_DIR (default ./build, configured
# with the tests on) with more iterations than the test suite uses.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
runs="${1:-1000}"
prog="$build/tests/test_reliability"
[ -x "$prog" ] && [ -x "$build/bin/markloom-saveloop" ] ||
  { echo "missing $prog or markloom-saveloop (build the target test_reliability)"; exit 2; }
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
start=$(date +%s)
status=0
MARKLOOM_KILL_ITERATIONS="$runs" QT_QPA_PLATFORM=offscreen \
  "$prog" --gtest_filter='Writers/KillDuringSave.*' >"$log" 2>&1 || status=$?
grep '^kill-during-save' "$log" || { cat "$log"; exit 1; }
awk -v s="$(( $(date +%s) - start ))" '/^kill-during-save/ { k += $3; t += $5 }
  END { printf "total: %d kills, %d torn files, %d s\n", k, t, s }' "$log"
[ "$status" -eq 0 ] || { grep -E 'Failure|FAILED' "$log"; exit 1; }
