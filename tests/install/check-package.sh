#!/usr/bin/env bash
# Builds the Debian package from a finished build with CPack and checks it:
# its control data and file list (dpkg-deb -I/-c) and lintian, whose errors
# fail the check (warnings and the rest are listed).
#   check-package.sh BUILD_DIR [OUT_DIR]
# OUT_DIR (default: a temporary folder, removed again) receives the .deb.
set -euo pipefail
build="$(cd "$1" && pwd)"
keep="${2:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
out="${keep:-$work/out}"
mkdir -p "$out"
fail=0
check() { if "$@"; then :; else echo "FAILED: $*" >&2; fail=1; fi; }

(cd "$build" && cpack -G DEB -B "$out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
rm -rf "$out/_CPack_Packages"
deb="$(ls -t "$out"/markloom_*.deb | head -n1)"
echo "package: $deb"

dpkg-deb -I "$deb" >"$work/info"
dpkg-deb -c "$deb" >"$work/contents"
# The control fields (dpkg-deb lists them after the member files).
sed -n '/^ [A-Z][A-Za-z-]*: /,$p' "$work/info"
depends="$(sed -n 's/^ Depends: //p' "$work/info")"
# The tool bars draw the icon theme's symbolic (SVG) icons through Qt's SVG
# plugin, which no binary links.
for p in libqt6svg6 qt6-qpa-plugins libqt6webenginecore6-bin adwaita-icon-theme libqscintilla2-qt6-15 libhunspell-1.7-0; do
  check grep -Eq "(^|, )$p( |,|$)" <<<"$depends"
done
for f in ./usr/bin/tessel ./usr/bin/markloom-cli ./usr/share/markloom/html-codes.txt \
         ./usr/share/applications/markloom.desktop ./usr/share/metainfo/works.kestrel.Markloom.metainfo.xml \
         ./usr/share/mime/packages/markloom.xml ./usr/share/man/man1/tessel.1.gz \
         ./usr/share/man/man1/markloom-cli.1.gz ./usr/share/doc/markloom/copyright \
         ./usr/share/doc/markloom/changelog.Debian.gz; do
  check grep -q " $f\$" "$work/contents"
done
# Everything below /usr, nothing of the build or of /usr/local.
check bash -c "! awk '{print \$6}' '$work/contents' | grep -Ev '^\./(usr/|\$)'"
check bash -c "! grep -q '/usr/local' '$work/contents'"

# Lintian: errors fail, everything else is shown.
if lintian --tag-display-limit 0 --display-info --fail-on error "$deb" >"$work/lintian" 2>&1; then
  sed 's/^/lintian: /' "$work/lintian"
else
  sed 's/^/lintian: /' "$work/lintian"
  echo "FAILED: lintian reports errors" >&2; fail=1
fi

if [ "$fail" -ne 0 ]; then exit 1; fi
echo "package check passed"
