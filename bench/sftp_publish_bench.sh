#!/usr/bin/env bash
# SFTP publishing benchmark: markloom-cli publish (the program's engine over
# its SFTP client) side by side with lftp (mirror -R --parallel=1 over
# sftp://) and rsync -a over ssh, all to one local OpenSSH sshd, on the
# 2,000-file / 100 MB site of /work/shared/perf/gen-data.sh (or SITE):
#   first publish   into an empty folder
#   re-publish      nothing changed: nothing may be uploaded
# Interleaved: every round runs the three tools in a rotating order; the
# medians of ROUNDS rounds (default 5) are printed, with the ratios
# markloom/lftp (target <= 1.0) and markloom/rsync.
# usage: bench/sftp_publish_bench.sh [BUILD_DIR] [SITE]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${MARKLOOM_BUILD_DIR:-$here/build}}"
site="${2:-}"
rounds="${ROUNDS:-5}"
cli="$build/bin/markloom-cli"
sshd=/usr/sbin/sshd
for tool in "$cli" "$sshd" "$(command -v lftp || true)" "$(command -v rsync || true)" "$(command -v ssh || true)" \
            "$(command -v python3 || true)"; do
  if [ -z "$tool" ] || [ ! -x "$tool" ]; then
    echo "missing: ${tool:-lftp/rsync/ssh/python3} (build markloom-cli; packages openssh-server lftp rsync)" >&2
    exit 2
  fi
done
if [ -z "$site" ]; then
  gen=/work/shared/perf/gen-data.sh
  [ -x "$gen" ] || gen="$here/../shared/perf/gen-data.sh"
  bash "$gen" --only site > /dev/null
  site="${PERFDATA:-/tmp/perfdata}/site"
fi
[ -d "$site" ] || { echo "no site folder: $site" >&2; exit 2; }

work="$(mktemp -d /tmp/markloom-sftpbench-XXXXXX)"
chmod 0755 "$work"
loop=""
cleanup() {
  if [ -n "$loop" ]; then kill "$loop" 2>/dev/null || true; wait "$loop" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# sshd with its own host key and configuration; the login is the current
# user with a key of its own. The listening socket is held by a small accept
# loop on port 0 that hands each connection to "sshd -i".
mkdir -p /run/sshd "$work/home/.ssh" "$work/remote"
ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/home/.ssh/id_ed25519"
cp "$work/home/.ssh/id_ed25519.pub" "$work/authorized_keys"
user="$(id -un)"
cat > "$work/sshd_config" <<CONF
HostKey $work/host_key
PidFile none
UsePAM no
PermitRootLogin prohibit-password
StrictModes no
UseDNS no
PasswordAuthentication no
KbdInteractiveAuthentication no
AuthorizedKeysFile $work/authorized_keys
Subsystem sftp /usr/lib/openssh/sftp-server
LogLevel ERROR
CONF
python3 - "$sshd" "$work/sshd_config" > "$work/port" <<'PY' &
import socket, subprocess, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(16)
print(s.getsockname()[1], flush=True)
while True:
    c, _ = s.accept()
    subprocess.Popen([sys.argv[1], "-i", "-f", sys.argv[2]], stdin=c.fileno(), stdout=c.fileno(),
                     stderr=subprocess.DEVNULL, close_fds=True)
    c.close()
PY
loop=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(cat "$work/port")
echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$work/host_key.pub")" > "$work/home/.ssh/known_hosts"
export HOME="$work/home"
unset SSH_AUTH_SOCK
sshcmd="ssh -p $port -i $work/home/.ssh/id_ed25519 -o UserKnownHostsFile=$work/home/.ssh/known_hosts -o StrictHostKeyChecking=yes -o BatchMode=yes -o GlobalKnownHostsFile=/dev/null -a -x"

# The site as a project; templates are expanded once before, so lftp and
# rsync get the same files (without the templates).
cp -a "$site" "$work/site"
find "$work/site" -name '*.htt' -print0 | xargs -0 -r -n1 dirname | sort -u | while read -r d; do
  "$cli" expand "$d" > /dev/null
done
mkdir -p "$work/src"
cp -a "$work/site/." "$work/src/"
find "$work/src" -type f \( -name '*.htt' -o -name '*.bak' -o -name '~*' \) -delete
nfiles=$(find "$work/src" -type f | wc -l)
proj="$work/site.prj"
write_project() { # $1: remote folder
  printf '[Project]\r\nName=Bench\r\nPath=%s/\r\nTextTypes=htm*,htt,css,js,svg,json,txt,xml\r\nBinTypes=png,jpg,gif,ico,woff2\r\nTransferMode=2\r\nProtocol=1\r\nHost=127.0.0.1\r\nPort=%s\r\nUsername=%s\r\nRemotePath=%s\r\nKeyFile=%s\r\n' \
    "$work/site" "$port" "$user" "$1" "$work/home/.ssh/id_ed25519" > "$proj"
}

secs() { # CMD...: wall time in seconds, output in $work/last.out
  local t0 t1
  t0=$(date +%s.%N)
  "$@" > "$work/last.out" 2>&1 || { echo "failed: $*" >&2; tail -5 "$work/last.out" >&2; exit 1; }
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l | xargs printf '%.2f'
}
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
ratio() { echo "$1 / $2" | bc -l | xargs printf '%.2f'; }

run_lftp() { # $1: dest, $2: extra mirror options
  lftp -c "set sftp:connect-program '$sshcmd'; open -u $user, sftp://127.0.0.1:$port; mirror -R --parallel=1 $2 $work/src $1"
}
run_rsync() { rsync -a -e "$sshcmd" "$work/src/" "$user@127.0.0.1:$1/"; }
run_markloom() { write_project "$1"; "$cli" publish --project "$proj" --all; }

declare -a L1 L2 M1 M2 R1 R2
for round in $(seq "$rounds"); do
  rm -rf "$work/remote"/*
  order=(lftp markloom rsync)
  shift_by=$(( (round - 1) % 3 ))
  order=("${order[@]:$shift_by}" "${order[@]:0:$shift_by}")
  for tool in "${order[@]}"; do
    case $tool in
      lftp) L1+=("$(secs run_lftp "$work/remote/lftp" "")") ;;
      rsync) R1+=("$(secs run_rsync "$work/remote/rsync")") ;;
      markloom)
        M1+=("$(secs run_markloom "$work/remote/ml")")
        [ "$(find "$work/remote/ml" -type f | wc -l)" = "$nfiles" ] || { echo "publish incomplete" >&2; exit 1; } ;;
    esac
  done
  for tool in "${order[@]}"; do
    case $tool in
      lftp) L2+=("$(secs run_lftp "$work/remote/lftp" "--only-newer")") ;;
      rsync) R2+=("$(secs run_rsync "$work/remote/rsync")") ;;
      markloom)
        M2+=("$(secs run_markloom "$work/remote/ml")")
        if grep -q "File copied: " "$work/last.out"; then echo "re-publish uploaded files" >&2; exit 1; fi ;;
    esac
  done
  echo "round $round: first lftp ${L1[-1]} markloom ${M1[-1]} rsync ${R1[-1]}; again lftp ${L2[-1]} markloom ${M2[-1]} rsync ${R2[-1]}" >&2
done
l1=$(median "${L1[@]}"); m1=$(median "${M1[@]}"); r1=$(median "${R1[@]}")
l2=$(median "${L2[@]}"); m2=$(median "${M2[@]}"); r2=$(median "${R2[@]}")
printf '%-11s %8s %8s %8s %10s %11s\n' run lftp rsync markloom "ml/lftp" "ml/rsync"
printf '%-11s %8s %8s %8s %10s %11s\n' first "$l1" "$r1" "$m1" "$(ratio "$m1" "$l1")" "$(ratio "$m1" "$r1")"
printf '%-11s %8s %8s %8s %10s %11s\n' re-publish "$l2" "$r2" "$m2" "$(ratio "$m2" "$l2")" "$(ratio "$m2" "$r2")"
echo "files: $nfiles, bytes: $(du -sb "$work/src" | cut -f1), rounds: $rounds (medians)"
echo "first:      lftp ${L1[*]} | rsync ${R1[*]} | markloom ${M1[*]}"
echo "re-publish: lftp ${L2[*]} | rsync ${R2[*]} | markloom ${M2[*]}"
