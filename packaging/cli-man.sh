#!/usr/bin/env bash
# Writes the manual page of markloom-cli: the page's frame from TEMPLATE with
# "@COMMANDS@" replaced by one section per command that `markloom-cli --help`
# lists, holding that command's own --help text. A command added to the
# program is in the page with the next build.
#   cli-man.sh MARKLOOM_CLI TEMPLATE OUTPUT
set -euo pipefail
cli="$1" template="$2" output="$3"

# Text as roff shows it literally: backslashes, and dots or quotes that
# would start a request at the beginning of a line.
roff_text() {
  sed -e 's/\\/\\e/g' -e 's/^\([.'"'"']\)/\\\&\1/' -e 's/-/\\-/g'
}

commands="$("$cli" --help </dev/null | sed -n '/^commands:/,/^$/p' | sed -n 's/^  \([a-z][a-z0-9-]*\) .*/\1/p')"
[ -n "$commands" ] || { echo "cli-man.sh: $cli --help lists no commands" >&2; exit 1; }

sections="$(mktemp)"
trap 'rm -f "$sections" "$output.tmp"' EXIT
for c in $commands; do
  summary="$("$cli" --help </dev/null | sed -n "s/^  $c  *//p" | head -n1)"
  {
    printf '.SS %s\n' "$c"
    printf '%s\n' "$summary" | roff_text
    printf '.PP\n.nf\n'
    # Some commands print their help to standard error; either will do.
    { timeout 60 "$cli" "$c" --help </dev/null 2>&1 || true; } | roff_text
    printf '.fi\n'
  } >>"$sections"
done
awk -v f="$sections" '$0 == "@COMMANDS@" { while ((getline l < f) > 0) print l; next } { print }' \
  "$template" >"$output.tmp"
mv "$output.tmp" "$output"
