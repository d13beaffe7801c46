#!/usr/bin/env bash
# Set-up, build, run and test Markloom on Debian 12.
#   scripts/markloom.sh run    install what is missing, build, start the program
#   scripts/markloom.sh test   install what is missing, build, run every test
#   scripts/markloom.sh package  build the Debian package build-package/markloom_*.deb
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
    ;;
  package)
    install_missing scripts/packages-build.txt scripts/packages-package.txt
    build="${MARKLOOM_BUILD_DIR:-$here/build-package}"
    # Debian's build flags with all hardening (fortified functions, stack
    # protector, read-only relocations bound at start), as a package built by
    # dpkg-buildpackage gets them.
    flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
    configure_and_build -DMARKLOOM_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
      -DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(flags LDFLAGS)"
    (cd "$build" && cpack -G DEB)
    deb="$(ls -t "$build"/markloom_*.deb | head -n1)"
    lintian --no-tag-display-limit "$deb" || true
    echo "Package: $deb"
    ;;
  *)
    echo "usage: $0 run|test|package" >&2; exit 2 ;;
esac
