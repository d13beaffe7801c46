#!/usr/bin/env bash
# Publishing benchmark: markloom-cli publish (the program's transfer engine)
# side by side with lftp against a local vsftpd, plain and explicit TLS, on
# the 2,000-file / 100 MB site of /work/shared/perf/gen-data.sh (or SITE),
# which holds templates:
#   first publish  lftp mirror -R --parallel=1          / publish --all
#   re-publish     lftp mirror -R --parallel=1 --only-newer / publish --all
#                  (nothing changed: nothing may be uploaded)
#   third run      the same again: the pages the templates make were expanded
#                  again by the re-publish and must still not be sent
# Each round starts from an empty server; lftp and markloom alternate within
# it. REPS rounds (default 5) give the median and the range of each figure.
# usage: bench/publish_bench.sh [BUILD_DIR] [SITE]   (needs scripts/test-fixtures.sh run once)
#        MODES="tls" REPS=7 bench/publish_bench.sh ...
# Prints the medians (and ranges) in seconds and the ratio markloom/lftp of
# the medians (target <= 1.0).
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
median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.2f", m }'; }
range() { tr ' ' '\n' | grep -v '^$' | sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f-%.2f", lo, hi }'; }
reps=${REPS:-5}
printf '%-6s %-11s %16s %16s %6s\n' mode run "lftp med (range)" "markloom med" ratio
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
  declare -A L=() M=()
  for rep in $(seq "$reps"); do
    rm -rf "$work/root/ml-site" "$work/root/lftp-site"
    # Alternate who goes first, so that neither always meets a warm cache.
    for run in first re-publish third; do
      case $run in first) lopt= ;; *) lopt=--only-newer ;; esac
      if [ $((rep % 2)) = 1 ]; then
        l=$(secs lftp -c "$lset open $url; mirror -R --parallel=1 $lopt $work/lftp-src lftp-site")
        m=$(secs "$cli" publish --project "$proj" --all)
      else
        m=$(secs "$cli" publish --project "$proj" --all)
        cp "$work/last.out" "$work/ml.out"
        l=$(secs lftp -c "$lset open $url; mirror -R --parallel=1 $lopt $work/lftp-src lftp-site")
        cp "$work/ml.out" "$work/last.out"
      fi
      if [ "$run" = first ]; then
        [ "$(find "$work/root/ml-site" -type f | wc -l)" = "$nfiles" ] || { echo "publish incomplete ($mode)" >&2; exit 1; }
      elif grep -q "File copied: " "$work/last.out"; then
        echo "$run uploaded files ($mode):" >&2; grep "File copied: " "$work/last.out" | head >&2; exit 1
      fi
      L[$run]="${L[$run]:-} $l"; M[$run]="${M[$run]:-} $m"
      # The next run must see times that differ by more than the comparison's 5 s.
      [ "$run" = first ] && sleep 6
    done
  done
  for run in first re-publish third; do
    lm=$(echo "${L[$run]}" | median); mm=$(echo "${M[$run]}" | median)
    printf '%-6s %-11s %16s %16s %6s\n' "$mode" "$run" "$lm ($(echo "${L[$run]}" | range))" \
      "$mm ($(echo "${M[$run]}" | range))" "$(ratio "$mm" "$lm")"
  done
  unset L M
done
echo "files: $nfiles, bytes: $(du -sb "$work/lftp-src" | cut -f1), rounds: $reps"
