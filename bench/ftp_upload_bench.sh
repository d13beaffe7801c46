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
cli="$build/bin/markloom-cli"
servers="${MARKLOOM_FTP_SERVERS:-/var/cache/markloom/ftp-servers}"
vsftpd="$servers/usr/sbin/vsftpd"
for tool in "$cli" "$vsftpd" "$(command -v lftp || true)" "$(command -v openssl || true)"; do
  if [ -z "$tool" ] || [ ! -x "$tool" ]; then
    echo "missing: ${tool:-lftp/openssl} (build markloom-cli, run scripts/test-fixtures.sh)" >&2
    exit 2
  fi
done

work="$(mktemp -d /tmp/markloom-ftpbench-XXXXXX)"
chmod 0755 "$work"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Payload: 2,000 files of 3 KB in 20 folders, and 100 MB.
src="$work/src/site"
for d in $(seq -w 1 20); do
  mkdir -p "$src/d$d"
  for f in $(seq -w 1 100); do
    head -c 3000 /dev/urandom > "$src/d$d/f$f.html"
  done
done
head -c 100000000 /dev/urandom > "$work/big.bin"

# Certificates for 127.0.0.1.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/ca.key" -out "$work/ca.pem" -days 2 \
  -subj "/CN=Bench CA" -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=keyCertSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout "$work/srv.key" -out "$work/srv.csr" -subj "/CN=127.0.0.1" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n' > "$work/ext.cnf"
openssl x509 -req -in "$work/srv.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial \
  -out "$work/srv.pem" -days 2 -extfile "$work/ext.cnf" 2>/dev/null

port=$((30000 + RANDOM % 20000))
start_server() { # $1: yes/no TLS
  [ -n "$pid" ] && { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
  rm -rf "$work/root"; mkdir -p "$work/root" "$work/empty"; chmod 0777 "$work/root"
  cat > "$work/vsftpd.conf" <<CONF
listen=YES
listen_address=127.0.0.1
listen_port=$port
background=NO
run_as_launching_user=YES
seccomp_sandbox=NO
ftp_username=nobody
anonymous_enable=YES
no_anon_password=NO
local_enable=NO
anon_root=$work/root
write_enable=YES
anon_upload_enable=YES
anon_mkdir_write_enable=YES
anon_other_write_enable=YES
anon_world_readable_only=NO
allow_writeable_chroot=YES
secure_chroot_dir=$work/empty
xferlog_enable=NO
pasv_address=127.0.0.1
CONF
  if [ "$1" = yes ]; then
    printf 'ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\nrsa_cert_file=%s\nrsa_private_key_file=%s\n' \
      "$work/srv.pem" "$work/srv.key" >> "$work/vsftpd.conf"
  fi
  "$vsftpd" "$work/vsftpd.conf" > "$work/vsftpd.out" 2>&1 &
  pid=$!
  sleep 0.5
}

secs() { # run a command, print its wall time in seconds
  local t0 t1
  t0=$(date +%s.%N)
  "$@" > "$work/last.out" 2>&1 || { cat "$work/last.out" >&2; echo "FAILED: $*" >&2; exit 1; }
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }'
}

export MARKLOOM_FTP_PASSWORD=bench@example.org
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
  printf '%-10s %-14s %8s %8s %6s\n' "$mode" "2000 x 3 KB" "$l1" "$m1" "$(awk -v a="$m1" -v b="$l1" 'BEGIN { printf "%.2f", a / b }')"
  printf '%-10s %-14s %8s %8s %6s\n' "$mode" "1 x 100 MB" "$l2" "$m2" "$(awk -v a="$m2" -v b="$l2" 'BEGIN { printf "%.2f", a / b }')"
done
