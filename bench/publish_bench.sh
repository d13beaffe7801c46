#!/usr/bin/env bash
# Publishing benchmark: markloom-cli publish (the program's transfer engine)
# side by side with lftp against a local vsftpd, plain and explicit TLS, on
# the 2,000-file / 100 MB site of /work/shared/perf/gen-data.sh (or SITE):
#   first publish  lftp mirror -R --parallel=1          / publish --all
#   re-publish     lftp mirror -R --parallel=1 --only-newer / publish --all
#                  (nothing changed: nothing may be uploaded)
# usage: bench/publish_bench.sh [BUILD_DIR] [SITE]   (needs scripts/test-fixtures.sh run once)
#        MODES="tls" bench/publish_bench.sh ...       only some of the modes (default: plain tls)
# Prints the seconds of each run and the ratio markloom/lftp (target <= 1.0).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${MARKLOOM_BUILD_DIR:-$here/build}}"
site="${2:-}"
bench_name=pubbench
. "$here/bench/vsftpd_bench_lib.sh"
if [ -z "$site" ]; then
  gen=/work/shared/perf/gen-data.sh
  [ -x "$gen" ] || gen="$here/../shared/perf/gen-data.sh"
  bash "$gen" --only site > /dev/null
  site="${PERFDATA:-/tmp/perfdata}/site"
fi
[ -d "$site" ] || { echo "no site folder: $site" >&2; exit 2; }

# The site as a project whose types cover the site's files; templates are
# expanded on the way as in the window. lftp gets the same files: the
# project's copy after a first expansion, without the templates.
cp -a "$site" "$work/site"
proj="$work/site.prj"
printf '[Project]\r\nName=Bench\r\nPath=%s/\r\nTextTypes=htm*,htt,css,js,svg,json,txt,xml\r\nBinTypes=png,jpg,gif,ico,woff2\r\nTransferMode=2\r\nHost=127.0.0.1\r\nPort=%s\r\nUsername=anonymous\r\nRemotePath=%s\r\nUseTLS=%s\r\nPassive=1\r\n' \
  "$work/site" PORT REMOTE TLSMODE > "$proj.in"
find "$work/site" -name '*.htt' -print0 | xargs -0 -r -n1 dirname | sort -u | while read -r d; do
  "$cli" expand "$d" > /dev/null
done
mkdir -p "$work/lftp-src"
cp -a "$work/site/." "$work/lftp-src/"
find "$work/lftp-src" -type f \( -name '*.htt' -o -name '*.bak' -o -name '~*' \) -delete
nfiles=$(find "$work/lftp-src" -type f | wc -l)

# The program trusts the bench CA through OpenSSL's default file (SSL_CERT_FILE).
export SSL_CERT_FILE="$work/ca.pem"
printf '%-9s %-12s %8s %8s %6s\n' mode run lftp markloom ratio
for mode in ${MODES:-plain tls}; do
  case $mode in
    plain) start_server no; tlsval=0; lset="set ftp:ssl-allow no;" ;;
    # lftp (GnuTLS) at TLS 1.3 loses uploads to vsftpd 3.0.3 ("426 Failure reading
    # network stream") and waits about 15 s before it reconnects, so its time would be
    # its retries; it is held to TLS 1.2. markloom keeps its TLS 1.3.
    tls) start_server yes; tlsval=2; lset="set ftp:ssl-force yes; set ftp:ssl-protect-data yes; set ssl:ca-file $work/ca.pem; set ssl:priority NORMAL:-VERS-TLS1.3;" ;;
  esac
  sed -e "s/PORT/$port/" -e "s#REMOTE#ml-site#" -e "s/TLSMODE/$tlsval/" "$proj.in" > "$proj"
  url="ftp://anonymous:bench%40example.org@127.0.0.1:$port"
  l1=$(secs lftp -c "$lset open $url; mirror -R --parallel=1 $work/lftp-src lftp-site")
  m1=$(secs "$cli" publish --project "$proj" --all)
  grep -c "File copied: " "$work/last.out" > "$work/copied" || true
  [ "$(find "$work/root/ml-site" -type f | wc -l)" = "$nfiles" ] || { echo "publish incomplete ($mode)" >&2; exit 1; }
  l2=$(secs lftp -c "$lset open $url; mirror -R --parallel=1 --only-newer $work/lftp-src lftp-site")
  m2=$(secs "$cli" publish --project "$proj" --all)
  if grep -q "File copied: " "$work/last.out"; then echo "re-publish uploaded files ($mode)" >&2; exit 1; fi
  printf '%-9s %-12s %8s %8s %6s\n' "$mode" "first" "$l1" "$m1" "$(ratio "$m1" "$l1")"
  printf '%-9s %-12s %8s %8s %6s\n' "$mode" "re-publish" "$l2" "$m2" "$(ratio "$m2" "$l2")"
done
echo "files: $nfiles, bytes: $(du -sb "$work/lftp-src" | cut -f1)"
