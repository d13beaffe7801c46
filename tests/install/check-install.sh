#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR under /usr and checks the
# installed program: its layout, that tessel started from there finds its data
# and German catalogues, markloom-cli --version, and that the desktop entry,
# AppStream metainfo and MIME file pass their validators.
#   check-install.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dest="$work/root"
fail=0
check() { if "$@"; then :; else echo "FAILED: $*" >&2; fail=1; fi; }

DESTDIR="$dest" cmake --install "$build" --prefix /usr >"$work/install.log"
usr="$dest/usr"
for f in bin/tessel bin/markloom-cli \
         share/markloom/html-codes.txt share/markloom/html-codes-de.txt share/markloom/default.html share/markloom/tsl-help.html \
         share/applications/markloom.desktop share/icons/hicolor/scalable/apps/markloom.svg \
         share/icons/hicolor/48x48/apps/markloom.png share/icons/hicolor/256x256/apps/markloom.png \
         share/mime/packages/markloom.xml share/metainfo/works.kestrel.Markloom.metainfo.xml \
         share/man/man1/tessel.1.gz share/man/man1/markloom-cli.1.gz share/doc/markloom/copyright \
         lib/markloom/libmarkloom_webengine.so; do
  check test -e "$usr/$f"
done
# Nothing of the program's data beside the programs.
check test -z "$(find "$usr/bin" -type f ! -name tessel ! -name markloom-cli)"

# The installed CLI.
check bash -c "'$usr/bin/markloom-cli' --version | grep -q '^markloom-cli [0-9]'"

# The installed program, started offscreen with a home of its own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME" "$work/sites"
# A root folder of projects already chosen and a page named on the command
# line, so that the first start asks nothing.
printf '[Config]\r\nStdPath=%s/\r\n' "$work/sites" >"$work/tessel.ini"
printf '<p>Hallo</p>\n' >"$work/sites/index.html"
report="$work/report.txt"
MARKLOOM_STARTUP_REPORT="$report" QT_QPA_PLATFORM=offscreen timeout 60 "$usr/bin/tessel" -lang:de \
  "-ini:$work/tessel.ini" "$work/sites/index.html" \
  >"$work/tessel.log" 2>&1 || { echo "tessel failed:"; cat "$work/tessel.log"; fail=1; }
if [ -f "$report" ]; then
  cat "$report"
  check grep -qx "data=$usr/share/markloom/" "$report"
  check grep -q '^menus=&Datei|' "$report"
  # The web engine's plugin is loaded on first use, not at start.
  check grep -qx 'webengine=not loaded' "$report"
else
  echo "FAILED: no start-up report" >&2; fail=1
fi

# The validators.
if command -v desktop-file-validate >/dev/null; then
  check desktop-file-validate "$usr/share/applications/markloom.desktop"
else
  echo "FAILED: desktop-file-validate missing (desktop-file-utils)" >&2; fail=1
fi
check appstreamcli validate --no-net "$usr/share/metainfo/works.kestrel.Markloom.metainfo.xml"
check xmllint --noout "$usr/share/mime/packages/markloom.xml"
# The MIME file as the desktop reads it: the database built from it knows both types.
if command -v update-mime-database >/dev/null; then
  mkdir -p "$work/mime/packages"
  cp "$usr/share/mime/packages/markloom.xml" "$work/mime/packages/"
  update-mime-database "$work/mime" >/dev/null 2>&1
  check grep -q '^text/x-markloom-template:\*\.htt$' "$work/mime/globs"
  # Project files are known by their content: the program's own (UTF-16
  # with [Unicode], or an older [Project] file), not another program's .prj.
  mkdir -p "$work/prj"
  printf '\xff\xfe[\0U\0n\0i\0c\0o\0d\0e\0]\0\r\0\n\0' >"$work/prj/ours.prj"
  printf '[Project]\r\nName=site\r\n' >"$work/prj/older.prj"
  printf 'PROJCS["WGS_1984_UTM_Zone_32N",GEOGCS["GCS_WGS_1984"]]' >"$work/prj/esri.prj"
  mimetype_of() { XDG_DATA_DIRS="$work:/usr/share" gio info -a standard::content-type "$1" | sed -n 's/.*content-type: //p'; }
  check test "$(mimetype_of "$work/prj/ours.prj")" = application/x-markloom-project
  check test "$(mimetype_of "$work/prj/older.prj")" = application/x-markloom-project
  check test "$(mimetype_of "$work/prj/esri.prj")" != application/x-markloom-project
fi

# The manual page of markloom-cli has a section for every command the
# program lists, and both pages read without warnings.
for c in $("$usr/bin/markloom-cli" --help | sed -n '/^commands:/,/^$/p' | sed -n 's/^  \([a-z][a-z0-9-]*\) .*/\1/p'); do
  check bash -c "zcat '$usr/share/man/man1/markloom-cli.1.gz' | grep -qx '.SS $c'"
done
for page in tessel markloom-cli; do
  check bash -c "! MANWIDTH=80 man --warnings -l '$usr/share/man/man1/$page.1.gz' 2>&1 >/dev/null | grep ."
done
# The metainfo names this version as a release.
version="$("$usr/bin/markloom-cli" --version | awk '{print $2}')"
check grep -q "<release version=\"$version\"" "$usr/share/metainfo/works.kestrel.Markloom.metainfo.xml"

if [ "$fail" -ne 0 ]; then echo "0 passed, 1 failed"; exit 1; fi
echo "install check passed"
