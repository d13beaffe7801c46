# Shared by the FTP benchmarks: sourced after `set -euo pipefail` with
# `here` (the checkout) and `build` set. Gives $cli, $work (removed on exit),
# $port, the bench CA in $work/ca.pem, and:
#   start_server yes|no   a fresh anonymous vsftpd on 127.0.0.1 (TLS or not)
#   secs CMD...           CMD's wall time in seconds (output in $work/last.out)
#   ratio A B             A / B with two decimals
cli="$build/bin/markloom-cli"
servers="${MARKLOOM_FTP_SERVERS:-/var/cache/markloom/ftp-servers}"
vsftpd="$servers/usr/sbin/vsftpd"
for tool in "$cli" "$vsftpd" "$(command -v lftp || true)" "$(command -v openssl || true)"; do
  if [ -z "$tool" ] || [ ! -x "$tool" ]; then
    echo "missing: ${tool:-lftp/openssl} (build markloom-cli, run scripts/test-fixtures.sh)" >&2
    exit 2
  fi
done

work="$(mktemp -d "/tmp/markloom-${bench_name:-bench}-XXXXXX")"
chmod 0755 "$work"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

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

secs() {
  local t0 t1
  t0=$(date +%s.%N)
  "$@" > "$work/last.out" 2>&1 || { cat "$work/last.out" >&2; echo "FAILED: $*" >&2; exit 1; }
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

export MARKLOOM_FTP_PASSWORD=bench@example.org
