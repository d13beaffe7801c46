#!/bin/sh
# Refreshes the translation templates po/<domain>.pot and merges them into
# every catalogue po/<lang>/<domain>.po (new languages: mkdir po/<lang>).
#
#   default    tl("...") and TL_NOOP("...") in src/, plus tld("default", "...")
#   dialogs    tld("dialogs", "...") and TLD_NOOP("dialogs", "...")
#   units      tld("units", "...") and TLD_NOOP("units", "...")
#   languages  the language names of po/languages.txt (commented ones too)
#   qt,network Qt's own texts: po/qt.pot and po/network.pot are kept by hand
#              (their msgids must match Qt's source texts exactly)
#
# xgettext reads tld's first argument as a message context, which is how the
# calls are split by domain; the context is removed again from the templates.
# After running, translate the new/empty and "fuzzy" entries of the .po files
# (msgfmt leaves fuzzy ones out) and rebuild.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
po="$root/po"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM

cd "$root"
find src \( -name '*.cpp' -o -name '*.h' \) -print | LC_ALL=C sort > "$tmp/files"
xgettext --language=C++ --from-code=UTF-8 --force-po \
    --keyword --keyword=tl --keyword=tld:1c,2 --keyword=TL_NOOP --keyword=TLD_NOOP:1c,2 \
    --add-comments=TRANSLATORS: \
    --package-name=Markloom --msgid-bugs-address="Markloom developers" \
    --files-from="$tmp/files" --output="$tmp/all.pot"
sed -i 's/charset=CHARSET/charset=UTF-8/' "$tmp/all.pot"

# Template of one domain: entries with that context, context lines removed.
domain_pot() {
    msggrep --force-po -J -E -e "^$1\$" "$tmp/all.pot" | sed "/^msgctxt \"$1\"\$/d"
}

msggrep --force-po -v -J -e '.' "$tmp/all.pot" > "$tmp/plain.pot"
domain_pot default > "$tmp/ctx-default.pot"
msgcat --force-po --use-first "$tmp/plain.pot" "$tmp/ctx-default.pot" -o "$po/default.pot"
for d in dialogs units; do
    domain_pot "$d" > "$tmp/$d.pot"
    msguniq --force-po --use-first "$tmp/$d.pot" -o "$po/$d.pot"
done

# Language names: every "code=name" line of the built-in list, active or not.
iconv -f UTF-16 -t UTF-8 "$po/languages.txt" | tr -d '\r' \
    | sed -n 's/^#\{0,1\}[A-Za-z][A-Za-z][[:space:]]*=[[:space:]]*\([^#]*[^#[:space:]]\).*$/\1/p' \
    | while IFS= read -r name; do
          printf 'TL_NOOP("%s");\n' "$name"
      done > "$tmp/languages.cpp"
(cd "$tmp" && xgettext --language=C++ --from-code=UTF-8 --force-po --keyword --keyword=TL_NOOP \
    --no-location --package-name=Markloom --msgid-bugs-address="Markloom developers" \
    --output="$tmp/languages.pot" languages.cpp)
sed -e 's/charset=CHARSET/charset=UTF-8/' "$tmp/languages.pot" > "$po/languages.pot"

for dir in "$po"/*/; do
    lang=$(basename "$dir")
    for pot in "$po"/*.pot; do
        domain=$(basename "$pot" .pot)
        target="$dir$domain.po"
        if [ -f "$target" ]; then
            # Into a temporary file first: an interrupted run leaves the old catalogue.
            msgmerge --quiet --force-po --output-file="$tmp/merged.po" "$target" "$pot"
            mv "$tmp/merged.po" "$target"
        else
            msginit --no-translator --locale="$lang" --input="$pot" --output-file="$tmp/new.po"
            mv "$tmp/new.po" "$target"
        fi
    done
done

# Report what is left to translate.
for f in "$po"/*/*.po; do
    stats=$(LC_ALL=C msgfmt --statistics -o /dev/null "$f" 2>&1)
    case "$stats" in
        *untranslated*|*fuzzy*) echo "${f#$root/}: $stats" ;;
    esac
done
