#!/usr/bin/env bash
# Set-up, build, run and test Markloom on Debian 12.
#   scripts/markloom.sh run    install what is missing, build, start the program
#   scripts/markloom.sh test   install what is missing, build, run every test
#   scripts/markloom.sh package  build the Debian package build-package/markloom_*.deb
#   scripts/markloom.sh fuzz [SECONDS]  fuzz every parser for SECONDS each (default 60)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
mode="${1:-run}"
build="${MARKLOOM_BUILD_DIR:-$here/build}"
jobs="$(nproc)"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

packages() {
  grep -hv '^\s*#' "$@" | sed '/^\s*$/d'
}

install_missing() {
  local want=() missing=()
  mapfile -t want < <(packages "$@")
  for p in "${want[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 \
      install -y -q --no-install-recommends "${missing[@]}"
  fi
}

configure_and_build() {
  export CCACHE_SLOPPINESS=pch_defines,time_macros
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
  # Paths relative to the checkout, so a fresh clone elsewhere hits the cache.
  export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true
  ccache -M 5G >/dev/null 2>&1 || true
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$build" -j"$jobs"
}

# The sanitizer variant (build-sanitize, clang): the core libraries with
# AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's coverage, the
# headless tests, markloom-cli and the fuzz targets; nothing of the windows.
sanitize_build() {
  local dir="$here/build-sanitize"
  CC=clang-14 CXX=clang++-14 build="$dir" configure_and_build_targets "$@" \
    -- -DMARKLOOM_BUILD_FUZZ=ON -DMARKLOOM_CORE_TESTS_ONLY=ON -DMARKLOOM_BUILD_TESTS=ON
}

configure_and_build_targets() {
  local targets=() flags=()
  while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do targets+=(--target "$1"); shift; done
  shift
  flags=("$@")
  export CCACHE_SLOPPINESS=pch_defines,time_macros
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
  export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
  cmake --build "$build" -j"$jobs" "${targets[@]}"
}

# Sanitizer reports: a finding ends the program with an error; Qt's own
# allocations that live until exit are listed in fuzz/lsan.supp.
export_sanitizer_options() {
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/fuzz/lsan.supp:print_suppressions=0}"
}

fuzz_targets() {
  ls "$here/fuzz/corpus"
}

# The dictionary of tokens a target's input is made of (libFuzzer -dict).
fuzz_dict() {
  case "$1" in
    template|textfile|anchors|imagemap|charlist|searchfilter) echo "$here/fuzz/dict/html.dict" ;;
    ftpreply|ftplisting|ftpcontrol) echo "$here/fuzz/dict/ftp.dict" ;;
    settings|project|password|keyfile|macrofile|hlt|history) echo "$here/fuzz/dict/ini.dict" ;;
  esac
}

# Fuzzes target $1 for $2 seconds: its corpus is run first, then mutated;
# new inputs go to the scratch folder $3, never into the committed corpus,
# and a fault leaves its input in build-sanitize/fuzz/crashes. Every input
# gets at most 10 s (-timeout), so a hang is a fault too, never a stall.
fuzz_one() {
  local t="$1" seconds="$2" scratch="$3" dict
  local log="$here/build-sanitize/fuzz/$t.log"
  dict="$(fuzz_dict "$t")"
  mkdir -p "$scratch/$t" "$here/build-sanitize/fuzz/crashes"
  if ! nice -n 10 "$here/build-sanitize/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 ${dict:+-dict="$dict"} \
      -artifact_prefix="$here/build-sanitize/fuzz/crashes/$t-" \
      "$scratch/$t" "$here/fuzz/corpus/$t" >"$log" 2>&1; then
    tail -n 60 "$log"; echo "fuzz_$t found a fault (log: $log)" >&2
    return 1
  fi
  echo "fuzz_$t: $(grep -Eo '^#[0-9]+ +DONE.*' "$log" || true)"
}

case "$mode" in
  run)
    install_missing scripts/packages-build.txt
    configure_and_build -DMARKLOOM_BUILD_TESTS=OFF
    shift || true
    exec "$build/bin/tessel" "$@"
    ;;
  test)
    install_missing scripts/packages-build.txt scripts/packages-test.txt
    [ -x scripts/test-fixtures.sh ] && scripts/test-fixtures.sh
    configure_and_build -DMARKLOOM_BUILD_TESTS=ON
    cd "$build"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" --timeout 900
    cd "$here"
    # The Debian package of this build (CPack): its control data and files
    # (dpkg-deb -I/-c), its dependencies, and lintian, whose errors fail.
    tests/install/check-package.sh "$build"
    # The headless tests and markloom-cli once more under the sanitizers,
    # then every fuzz target, briefly: its corpus (the regression inputs
    # included) and new inputs for MARKLOOM_FUZZ_SECONDS (default 10) each.
    sanitize_build markloom_core_tests markloom_fuzz
    export_sanitizer_options
    (cd "$here/build-sanitize" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" --timeout 900)
    scratch="$(mktemp -d "$here/build-sanitize/fuzz-found.XXXXXX")"
    trap 'rm -rf "$scratch"' EXIT
    failed=()
    for t in $(fuzz_targets); do
      fuzz_one "$t" "${MARKLOOM_FUZZ_SECONDS:-10}" "$scratch" || failed+=("$t")
    done
    if [ "${#failed[@]}" -gt 0 ]; then echo "faults found by: ${failed[*]}" >&2; exit 1; fi
    ;;
  package)
    install_missing scripts/packages-build.txt scripts/packages-package.txt
    build="${MARKLOOM_BUILD_DIR:-$here/build-package}"
    # Debian's hardening (stack protector, fortified functions, read-only
    # relocations, immediate binding, position-independent executables),
    # given to CMake directly so that a kept build folder gets them too.
    eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
    configure_and_build -DMARKLOOM_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
      "-DCMAKE_CXX_FLAGS=$CPPFLAGS $CXXFLAGS" "-DCMAKE_EXE_LINKER_FLAGS=$LDFLAGS" \
      "-DCMAKE_MODULE_LINKER_FLAGS=$LDFLAGS" "-DCMAKE_SHARED_LINKER_FLAGS=$LDFLAGS"
    tests/install/check-package.sh "$build" "$build"
    echo "Package: $(ls -t "$build"/markloom_*.deb | head -n1)"
    ;;
  fuzz)
    install_missing scripts/packages-build.txt scripts/packages-test.txt
    seconds="${2:-60}"
    sanitize_build markloom_fuzz
    export_sanitizer_options
    scratch="$(mktemp -d "$here/build-sanitize/fuzz-found.XXXXXX")"
    trap 'rm -rf "$scratch"' EXIT
    failed=()
    for t in $(fuzz_targets); do
      echo "== fuzz_$t for ${seconds}s"
      fuzz_one "$t" "$seconds" "$scratch" || failed+=("$t")
    done
    if [ "${#failed[@]}" -gt 0 ]; then echo "faults found by: ${failed[*]}" >&2; exit 1; fi
    ;;
  *)
    echo "usage: $0 run|test|package|fuzz [SECONDS]" >&2; exit 2 ;;
esac
