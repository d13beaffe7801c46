#!/usr/bin/env bash
# Spell-checking benchmark.
#
#   bench/spell_bench.sh [BUILD_DIR] [RUNS] [KEYS]
#
# 1. Checking every word of a 2 MB HTML page: markloom-cli spell (the
#    program's checker, page text only, references decoded) side by side with
#    hunspell -l on the same page (-H, its own HTML mode) and on the page's
#    text (tags stripped beforehand), same en-US dictionary, in one hyperfine
#    run (RUNS runs each, default 10). Target: <= 1.5 x hunspell -l.
# 2. Typing into a 5 MB page with checking on: bench_spell_typing types KEYS
#    keys (default 2000) into the middle of the page and reports the time per
#    key up to the painted screen, 99th percentile, with checking on and off,
#    in the document window alone and in the whole main window.
#    Target: p99 < 16 ms.
#
# The pages are generated deterministically under /tmp/perfdata/spell from
# the words of the en-US dictionary (5% of them misspelt), with tags,
# attributes, comments, scripts and character references.
# (markloom-cli exits with 1 when it finds misspelt words, hence -i.)
# Needs the Debian packages hunspell (the program hunspell, for the
# comparison only), hunspell-en-us, hyperfine and python3; the build needs
# -DMARKLOOM_BUILD_BENCH=ON for bench_spell_typing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${MARKLOOM_BUILD_DIR:-$here/build}}"
runs="${2:-10}"
keys="${3:-2000}"
cli="$build/bin/markloom-cli"
typing="$build/bin/bench_spell_typing"
dicts=/usr/share/hunspell
for tool in hunspell hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (apt install $tool)" >&2; exit 2; }
done
[ -x "$cli" ] || { echo "missing: $cli" >&2; exit 2; }
[ -f "$dicts/en_US.dic" ] || { echo "missing: $dicts/en_US.dic (apt install hunspell-en-us)" >&2; exit 2; }

data=/tmp/perfdata/spell
mkdir -p "$data"
python3 - "$dicts/en_US.dic" "$data" <<'PYEOF'
import html, os, random, re, sys
dic, out = sys.argv[1], sys.argv[2]
words = [l.split('/')[0].strip() for l in open(dic, encoding='utf-8').read().splitlines()[1:]]
words = [w for w in words if w.isalpha() and len(w) > 1]
def page(size, seed):
    rnd = random.Random(seed)
    parts, text, n = ["<!DOCTYPE html>\n<html><head><title>Bench page</title>\n"
                      "<style>p { margin: 0 }</style></head><body>\n"], [], 0
    while n < size:
        sent = []
        for _ in range(rnd.randint(6, 16)):
            w = rnd.choice(words)
            if rnd.random() < 0.05 and len(w) > 3:           # a typo: two letters swapped
                i = rnd.randrange(len(w) - 1)
                w = w[:i] + w[i + 1] + w[i] + w[i + 2:]
            sent.append(w)
        s = ' '.join(sent).capitalize() + '.'
        kind = rnd.random()
        if kind < 0.1:
            line = '<p class="note" title="%s">%s</p>' % (rnd.choice(words), html.escape(s).replace('a', '&#97;', 1))
        elif kind < 0.15:
            line = '<!-- %s -->\n<p>%s</p>' % (rnd.choice(words), s)
        elif kind < 0.17:
            line = '<script>var %s = 1;</script>' % rnd.choice(words)
        else:
            line = '<p><a href="%s.html">%s</a> %s</p>' % (sent[0].lower(), sent[0], ' '.join(sent[1:]) + '.')
        parts.append(line + '\n')
        n += len(line) + 1
    parts.append('</body></html>\n')
    return ''.join(parts)
for name, size, seed in (('page-2mb.html', 2_000_000, 1), ('page-5mb.html', 5_000_000, 2)):
    path = os.path.join(out, name)
    if not os.path.exists(path):
        open(path, 'w', encoding='utf-8').write(page(size, seed))
# The page's text for hunspell's plain mode: tags, comments and scripts out,
# references decoded.
src = open(os.path.join(out, 'page-2mb.html'), encoding='utf-8').read()
txt = re.sub(r'<!--.*?-->|<script.*?</script>|<style.*?</style>|<[^>]*>', ' ', src, flags=re.S)
open(os.path.join(out, 'page-2mb.txt'), 'w', encoding='utf-8').write(html.unescape(txt))
PYEOF
page="$data/page-2mb.html"
echo "== checking a $(du -h "$page" | cut -f1) page ($(wc -w < "$data/page-2mb.txt") words of text)"
echo "misspelt words found: markloom $("$cli" spell --dict "$dicts" "$page" | wc -l)," \
     "hunspell -H $(hunspell -d "$dicts/en_US" -l -H "$page" | wc -l)," \
     "hunspell text $(hunspell -d "$dicts/en_US" -l "$data/page-2mb.txt" | wc -l)"
echo "load_before: $(cut -d' ' -f1-3 /proc/loadavg)"
export XDG_DATA_HOME="$data/userdata" # no user dictionary of the caller's
hyperfine -N -i -w 2 -r "$runs" --export-markdown "$data/hyperfine.md" \
  -n markloom "$cli spell --dict $dicts $page" \
  -n "hunspell -l -H" "hunspell -d $dicts/en_US -l -H $page" \
  -n "hunspell -l (text)" "hunspell -d $dicts/en_US -l $data/page-2mb.txt"
cat "$data/hyperfine.md"
echo "load_after: $(cut -d' ' -f1-3 /proc/loadavg)"

echo "== typing into $(du -h "$data/page-5mb.html" | cut -f1)"
if [ -x "$typing" ]; then
  echo "load_before: $(cut -d' ' -f1-3 /proc/loadavg)"
  export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
  # The document window alone, checking off and on in interleaved rounds;
  # then the whole main window with the page opened from its command line,
  # the program's language en-US (1033) and none (0).
  "$typing" "$data/page-5mb.html" "$keys" "$dicts"
  "$typing" --main-window 1033 "$data/page-5mb.html" "$keys"
  "$typing" --main-window 0 "$data/page-5mb.html" "$keys"
  echo "load_after: $(cut -d' ' -f1-3 /proc/loadavg)"
else
  echo "missing: $typing (configure with -DMARKLOOM_BUILD_BENCH=ON)" >&2
  exit 2
fi
