#!/usr/bin/env bash
# Upload benchmark: markloom-cli ftp (the program's FTP client) side by side
# with lftp against a local vsftpd, plain, TLS 1.3 and TLS 1.2:
#   2,000 small files in 20 folders (mirror -R --parallel=1 / ftp mirror)
#   one 100 MB file (put / ftp put)
# usage: bench/ftp_upload_bench.sh [BUILD_DIR]     (needs scripts/test-fixtures.sh run once)
# Prints the seconds of each run and the ratio markloom/lftp (target <= 1.0).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${MARKLOOM_BUILD_DIR:-$here/build}}"
bench_name=ftpbench
. "$here/bench/vsftpd_bench_lib.sh"

# Payload: 2,000 files of 3 KB in 20 folders, and 100 MB.
src="$work/src/site"
for d in $(seq -w 1 20); do
  mkdir -p "$src/d$d"
  for f in $(seq -w 1 100); do
    head -c 3000 /dev/urandom > "$src/d$d/f$f.html"
  done
done
head -c 100000000 /dev/urandom > "$work/big.bin"

printf '%-10s %-14s %8s %8s %6s\n' mode payload lftp markloom ratio
for mode in plain tls13 tls12; do
  case $mode in
    plain) start_server no; lset="set ftp:ssl-allow no;"; mopt=(--tls off) ;;
    tls13) start_server yes; lset="set ftp:ssl-force yes; set ftp:ssl-protect-data yes; set ssl:ca-file $work/ca.pem;"; mopt=(--tls required --ca "$work/ca.pem") ;;
    tls12) start_server yes; lset="set ftp:ssl-force yes; set ftp:ssl-protect-data yes; set ssl:ca-file $work/ca.pem; set ssl:priority NORMAL:-VERS-TLS1.3;"; mopt=(--tls required --ca "$work/ca.pem" --tls-max 1.2) ;;
  esac
  url="ftp://anonymous:bench%40example.org@127.0.0.1:$port"
  l1=$(secs lftp -c "$lset open $url; mirror -R --parallel=1 $src lftp-site")
  m1=$(secs "$cli" ftp --host 127.0.0.1 --port "$port" "${mopt[@]}" mirror "$src" ml-site)
  l2=$(secs lftp -c "$lset open $url; put $work/big.bin -o lftp-big.bin")
  m2=$(secs "$cli" ftp --host 127.0.0.1 --port "$port" "${mopt[@]}" put "$work/big.bin" ml-big.bin)
  cmp -s "$work/big.bin" "$work/root/ml-big.bin" || { echo "uploaded 100 MB file differs ($mode)" >&2; exit 1; }
  [ "$(find "$work/root/ml-site" -type f | wc -l)" = 2000 ] || { echo "mirror incomplete ($mode)" >&2; exit 1; }
  printf '%-10s %-14s %8s %8s %6s\n' "$mode" "2000 x 3 KB" "$l1" "$m1" "$(ratio "$m1" "$l1")"
  printf '%-10s %-14s %8s %8s %6s\n' "$mode" "1 x 100 MB" "$l2" "$m2" "$(ratio "$m2" "$l2")"
done
