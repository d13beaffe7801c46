#!/usr/bin/env bash
# Unpacks the FTP servers that the transfer tests start on 127.0.0.1.
# Debian's vsftpd, proftpd and pure-ftpd packages conflict with each other, so
# they are never installed: their packages are downloaded and unpacked into a
# cache folder that the tests find through MARKLOOM_FTP_SERVERS (same default
# as here). Runs quickly when everything is already there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="${MARKLOOM_FTP_SERVERS:-/var/cache/markloom/ftp-servers}"
debs=(vsftpd proftpd-core proftpd-mod-crypto proftpd-mod-proxy pure-ftpd ftp-proxy)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# Shared libraries and helpers of the unpacked servers come from the normal
# test package list; install them here too when this script runs on its own.
missing=()
while read -r p; do
  case "$p" in ''|'#'*) continue ;; esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done < "$here/scripts/packages-test.txt"
if [ "${#missing[@]}" -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 \
    install -y -q --no-install-recommends "${missing[@]}"
fi

stamp="$dest/.unpacked"
want="${debs[*]}"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  exit 0
fi

"${sudo_cmd[@]}" mkdir -p "$dest"
"${sudo_cmd[@]}" chmod 0755 "$dest"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
(
  cd "$work"
  # apt drops privileges to _apt for downloads; the folder must let it write.
  chown _apt "$work" 2>/dev/null || true
  apt-get download "${debs[@]}" >/dev/null 2>&1 || {
    "${sudo_cmd[@]}" apt-get update -q >/dev/null
    apt-get download "${debs[@]}"
  }
)
for f in "$work"/*.deb; do
  "${sudo_cmd[@]}" dpkg-deb -x "$f" "$dest"
done
echo "$want" | "${sudo_cmd[@]}" tee "$stamp" >/dev/null
echo "FTP test servers unpacked into $dest"
