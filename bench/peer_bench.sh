#!/usr/bin/env bash
# Start-up, opening and typing of the whole program beside Geany and KWrite,
# with the shared scripts (interleaved runs, medians): a 1 KB page and a
# 10 MiB page opened from the command line (ready: one key typed on map
# shows the modified mark "*" in the window's title), and 30 letters typed
# at the end of pages on one line (a minified page), then saved.
#
#   bench/peer_bench.sh [BUILD_DIR] [RUNS] [OTHER_TESSEL]
#
# OTHER_TESSEL: a second build of the program (e.g. of an older commit)
# measured in the same runs as "before". Pages: /tmp/perfdata from the
# shared gen-data.sh; the typing pages are real ones from Debian packages
# (nodejs-doc's stream.html, libjs-three's three.min.js inside a page),
# made into one line here.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
runs="${2:-5}"
other="${3:-}"
perf=/work/shared/perf
work="${BENCH_WORK:-/tmp/markloom-peer-bench}"
mkdir -p "$work/sites"
[ -f /tmp/perfdata/files/html-10mib.html ] || "$perf/gen-data.sh" --only files
# A root folder chosen and the spelling language set: the first start asks
# nothing and checks as a user's would.
printf '[Config]\r\nStdPath=%s/sites/\r\nDictionaryLanguage=1033\r\n' "$work" >"$work/tessel.ini"
cp "$work/tessel.ini" "$work/other.ini"
apps=(--app "markloom|$build/bin/tessel -ini:$work/tessel.ini {FILE}|^Tessel|key:^Tessel.*\\*")
[ -n "$other" ] && apps+=(--app "before|$other -ini:$work/other.ini {FILE}|^Tessel|key:^Tessel.*\\*")
typing=(--app "markloom|$build/bin/tessel -ini:$work/tessel.ini {FILE}|^Tessel|ctrl+s")
[ -n "$other" ] && typing+=(--app "before|$other -ini:$work/other.ini {FILE}|^Tessel|ctrl+s")

# Real pages on one line, and the same page with its line breaks.
if [ ! -f "$work/stream-oneline.html" ]; then
  # Debian's own builds: the documentation is in nodejs-doc, and a machine
  # with another vendor's nodejs cannot download Debian's nodejs by name.
  (cd "$work" && apt-get download nodejs-doc libjs-three >/dev/null)
  for d in "$work"/*.deb; do dpkg-deb -x "$d" "$work/x"; done
  cp "$(find "$work/x" -path '*/api/stream.html' | head -n 1)" "$work/stream-lines.html"
  tr '\n' ' ' <"$work/stream-lines.html" >"$work/stream-oneline.html"
  { printf '<html><head><title>Three</title></head><body><p>A page with its script inline.</p><script>'
    tr '\n' ' ' <"$work/x/usr/share/javascript/three/three.min.js"
    printf '</script><p>The end of the page: '; } >"$work/three-page.html"
fi

# PEER_PART=open or typing runs one half.
if [ "${PEER_PART:-all}" != typing ]; then
  echo "== start-up and 10 MiB open"
  "$perf/peer-open.sh" /tmp/perfdata/files/html-10mib.html --runs "$runs" "${apps[@]}"
fi
[ "${PEER_PART:-all}" = open ] && exit 0
for page in stream-oneline stream-lines three-page; do
  echo "== typing: $page"
  # KWrite opens pages with very long lines read only and cannot save them.
  "$perf/peer-typing.sh" "$work/$page.html" --runs "$runs" --peers geany "${typing[@]}"
done
