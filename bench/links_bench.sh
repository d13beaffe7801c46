#!/usr/bin/env bash
# Link check benchmark: markloom-cli check-links against linkchecker (Debian's
# package) on a generated site of 2,000 pages with 20 links each, local files
# only, in the same run.
#
#   bench/links_bench.sh [BUILD_DIR] [ROUNDS]
#
# The site (deterministic, under /tmp/linksbench/site): 20 folders of 100
# pages; each page links to 8 other pages, 4 anchors of other pages, 2 of its
# own, 4 images, a style sheet and a script. Every 40th page carries one
# fault of each of four kinds, in turn: a missing page, a missing anchor, an
# image written in other letter case, a missing image (50 of each). The style
# sheet refers to two images, one of them missing. linkchecker starts at the
# site's index.html (links to each folder's first page) and crawls; every
# page is reachable from it.
#
# 1. Findings: markloom-cli's JSON against linkchecker's CSV (default
#    settings, then with its AnchorCheck plugin on, whose missing anchors are
#    warnings), as sets of (page, reference) and of distinct targets (a
#    crawler reports each failing address once, under the first page that
#    led to it); the differences are listed.
# 2. Time: ROUNDS interleaved rounds (default 5), each running
#    markloom-cli, linkchecker -t0 (no threads: one) and linkchecker (its
#    default 10 threads) once, in an order that rotates; wall and CPU time
#    (user + system) per run, medians, the spread, and the ratios.
# Target: markloom-cli <= 0.1 x linkchecker's time.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${MARKLOOM_BUILD_DIR:-$here/build}}"
rounds="${2:-5}"
cli="$build/bin/markloom-cli"
[ -x "$cli" ] || { echo "missing: $cli (build markloom-cli first)" >&2; exit 2; }
command -v linkchecker >/dev/null || { echo "missing: linkchecker (apt-get install linkchecker)" >&2; exit 2; }
work="${LINKSBENCH:-/tmp/linksbench}"
site="$work/site"

python3 - "$site" <<'PYEOF'
import os, sys
site = sys.argv[1]
if os.path.exists(os.path.join(site, "done")):
    sys.exit(0)
N, D = 2000, 20
per = N // D
os.makedirs(os.path.join(site, "img"), exist_ok=True)
os.makedirs(os.path.join(site, "css"), exist_ok=True)
os.makedirs(os.path.join(site, "js"), exist_ok=True)
for k in range(50):
    open(os.path.join(site, "img", "i%d.png" % k), "wb").write(b"\x89PNG")
open(os.path.join(site, "css", "site.css"), "w").write(
    "body { background: url(../img/i0.png) }\n.x { background: url('../img/gone.png') }\n")
open(os.path.join(site, "js", "app.js"), "w").write("var x = 1;\n")
def name(i):
    return "d%02d/p%04d.html" % (i // per, i)
for i in range(N):
    links = []
    for off in (1, 2, 3, 7, 31, 97, 331, 997):
        links.append("../" + name((i + off) % N))
    for j, off in enumerate((5, 11, 53, 401)):
        links.append("../%s#s%d" % (name((i + off) % N), j % 5 + 1))
    links += ["#s1", "#s2"]
    imgs = ["../img/i%d.png" % ((i + j) % 50) for j in range(4)]
    fault = i % 40
    if fault == 5:
        links[3] = "../d00/gone%d.html" % i
    elif fault == 15:
        links[9] = "../%s#nope" % name((i + 11) % N)
    elif fault == 25:
        imgs[1] = "../IMG/i%d.png" % ((i + 1) % 50)
    elif fault == 35:
        imgs[2] = "../img/none%d.png" % i
    body = ["<!DOCTYPE html>", "<html><head><meta charset=\"utf-8\"><title>Page %d</title>" % i,
            "<link rel=\"stylesheet\" href=\"../css/site.css\">",
            "<script src=\"../js/app.js\"></script></head><body>"]
    for s in range(1, 6):
        body.append("<h2 id=\"s%d\">Section %d</h2>" % (s, s))
        body.append("<p>Text of section %d of page %d.</p>" % (s, i))
    for h in links:
        body.append("<p><a href=\"%s\">link</a></p>" % h)
    for src in imgs:
        body.append("<p><img src=\"%s\" alt=\"\"></p>" % src)
    body.append("</body></html>")
    path = os.path.join(site, name(i))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path, "w").write("\n".join(body) + "\n")
# The start page linkchecker crawls from: below it, the whole site counts
# as internal.
open(os.path.join(site, "index.html"), "w").write("<!DOCTYPE html>\n<html><body>\n" + "".join(
    "<p><a href=\"%s\">part %d</a></p>\n" % (name(d * per), d) for d in range(D)) + "</body></html>\n")
open(os.path.join(site, "done"), "w").write("")
PYEOF
start="file://$site/index.html"
chmod -R a+rX "$work"
anchorrc="$work/anchorcheck.rc"
printf '[AnchorCheck]\n' >"$anchorrc"

echo "== findings"
"$cli" check-links "$site" --format json >"$work/markloom.json" || true
(cd /tmp && linkchecker --no-status -o csv "$start" >"$work/lc.csv" 2>/dev/null) || true
(cd /tmp && linkchecker --no-status -f "$anchorrc" -o csv "$start" >"$work/lc-anchors.csv" 2>/dev/null) || true
python3 - "$site" "$work" lc.csv lc-anchors.csv <<'PYEOF'
import csv, json, os, sys, urllib.parse
site, work = sys.argv[1], sys.argv[2]
doc = json.load(open(os.path.join(work, "markloom.json")))
ours, ours_targets, kinds = set(), set(), {}
for f in doc["findings"]:
    page = os.path.relpath(f["file"], site)
    ours.add((page, f["reference"]))
    ref, _, frag = f["reference"].partition("#")
    ref = ref.partition("?")[0]
    target = os.path.normpath(os.path.join(os.path.dirname(page), urllib.parse.unquote(ref))) if ref else page
    if frag:
        target += "#" + urllib.parse.unquote(frag)
    ours_targets.add(target)
    kinds[f["kind"]] = kinds.get(f["kind"], 0) + 1
print("markloom: %d page(s), %d reference(s), %d finding(s) %s; %d distinct targets" % (
    doc["pages"], doc["references"], len(doc["findings"]), kinds, len(ours_targets)))
def theirs(name):
    out, targets = set(), set()
    rows = [l for l in open(os.path.join(work, name), encoding="utf-8") if not l.startswith("#")]
    for r in csv.DictReader(rows, delimiter=";"):
        anchor = "Anchor `" in (r.get("warningstring") or "")
        if r.get("valid") in ("True", "1") and not anchor:
            continue
        parent = urllib.parse.unquote(urllib.parse.urlparse(r["parentname"]).path)
        out.add((os.path.relpath(parent, site) if parent else "", r["urlname"]))
        u = urllib.parse.urlparse(r["url"])
        if not u.path:
            continue
        t = os.path.relpath(urllib.parse.unquote(u.path), site) + ("#" + u.fragment if u.fragment else "")
        targets.add(t)
    return out, targets
for name in sys.argv[3:]:
    t, tt = theirs(name)
    print("linkchecker (%s): %d finding(s), %d distinct targets" % (name, len(t), len(tt)))
    print("  by (page, reference): same %d; only markloom %d; only linkchecker %d" % (len(ours & t), len(ours - t), len(t - ours)))
    print("  by target: same %d; only markloom %d; only linkchecker %d" % (len(ours_targets & tt), len(ours_targets - tt), len(tt - ours_targets)))
    for x in sorted(ours_targets - tt)[:5]:
        print("    target only markloom: %s" % x)
    for x in sorted(tt - ours_targets)[:5]:
        print("    target only linkchecker: %s" % x)
PYEOF

echo "== time (interleaved rounds: $rounds; machine shared with other builds)"
echo "load_before: $(cut -d' ' -f1-3 /proc/loadavg)"
LC_ALL=C.UTF-8 python3 - "$rounds" \
    "markloom=$cli check-links $site" \
    "linkchecker_t0=linkchecker --no-status -t0 -o none $start" \
    "linkchecker=linkchecker --no-status -o none $start" <<'PYEOF'
import os, statistics, subprocess, sys, time
rounds = int(sys.argv[1])
cmds = [a.split("=", 1) for a in sys.argv[2:]]
wall = {n: [] for n, _ in cmds}
cpu = {n: [] for n, _ in cmds}
for r in range(rounds):
    k = r % len(cmds)
    for name, cmd in cmds[k:] + cmds[:k]:
        t0 = time.perf_counter()
        p = subprocess.Popen(cmd.split(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd="/tmp")
        _, status, ru = os.wait4(p.pid, 0)
        wall[name].append(time.perf_counter() - t0)
        cpu[name].append(ru.ru_utime + ru.ru_stime)
for name, _ in cmds:
    w = sorted(wall[name])
    print("%s_wall_s: median %.3f min %.3f max %.3f; cpu_s median %.3f" % (
        name, statistics.median(w), w[0], w[-1], statistics.median(cpu[name])))
m = wall["markloom"]
for peer in ("linkchecker_t0", "linkchecker"):
    p = wall[peer]
    print("markloom/%s wall: median %.4f, worst (max ours / min theirs) %.4f; cpu median %.4f" % (
        peer, statistics.median(m) / statistics.median(p), max(m) / min(p),
        statistics.median(cpu["markloom"]) / statistics.median(cpu[peer])))
PYEOF
echo "load_after: $(cut -d' ' -f1-3 /proc/loadavg)"
