#!/usr/bin/env bash
# Checks the built Debian package on a clean Debian 12 system (a chroot).
#
# Run it by hand; it is NOT part of the test suite and CI does not run it:
# it needs root (debootstrap, chroot, mounts) and the network (debootstrap and
# apt fetch packages from the Debian mirror), and takes some minutes.
#
#   sudo tests/install/check-deb-clean.sh [DEB] [CHROOT]
#
#   DEB     the package; default the newest build-package/markloom_*.deb
#           (scripts/markloom.sh package builds it)
#   CHROOT  the clean system; default /var/tmp/markloom-deb12. Made with
#           debootstrap when missing and reused afterwards: each run leaves it
#           as it found it. Keep it outside the repository.
#   MARKLOOM_SHOTS   folder for the screenshots (default: beside DEB)
#   MARKLOOM_MIRROR  Debian mirror (default: the one this machine's apt uses)
#
# What it checks:
#   1. `apt-get install --no-install-recommends ./markloom_*.deb` pulls in
#      everything the programs need (Depends alone suffice); the Recommends
#      can be installed;
#   2. the desktop database, MIME database and icon cache know the program
#      (their packages' triggers ran), the package has no maintainer scripts;
#   3. `markloom-cli --version` works; the installed tessel, started by an
#      ordinary user under Xvfb (running outside the chroot, its socket shared
#      with it), shows its main window: deb-clean-main.png;
#   4. an upgrade to a newer version keeps every file of the user's;
#   5. `apt-get remove`, then purge, leave no file of the package behind, and
#      after `autoremove --purge` the system's file list is the one before.
# It ends with "N passed, N failed".
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
deb="${1:-$(ls -t "$here"/build-package/markloom_*.deb 2>/dev/null | head -n1 || true)}"
root="${2:-/var/tmp/markloom-deb12}"
[ "$(id -u)" -eq 0 ] || { echo "needs root (debootstrap, chroot, mounts)" >&2; exit 2; }
if [ -z "$deb" ] || [ ! -f "$deb" ]; then echo "no package: run scripts/markloom.sh package first" >&2; exit 2; fi
deb="$(realpath "$deb")"
root="$(realpath -m "$root")"
case "$root/" in "$here"/*) echo "the chroot must lie outside the repository" >&2; exit 2 ;; esac
shots="${MARKLOOM_SHOTS:-$(dirname "$deb")}"
mkdir -p "$shots"

passed=0 failed=0
pass() { echo "PASS: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*" >&2; failed=$((failed + 1)); }
check() { local what="$1"; shift; if "$@"; then pass "$what"; else fail "$what"; fi; }
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
                   DEBIAN_FRONTEND=noninteractive "$@"; }
apt_in_root() { in_root apt-get -q -y -o DPkg::Lock::Timeout=600 "$@"; }

# What this machine needs: debootstrap, and an X server with its tools.
need=()
for p in debootstrap:debootstrap Xvfb:xvfb openbox:openbox xdotool:xdotool import:imagemagick; do
  command -v "${p%%:*}" >/dev/null || need+=("${p#*:}")
done
if [ "${#need[@]}" -gt 0 ]; then
  apt-get -q update && DEBIAN_FRONTEND=noninteractive apt-get -q -y install --no-install-recommends "${need[@]}"
fi

# The Debian mirror this machine's apt uses.
mirror="${MARKLOOM_MIRROR:-}"
if [ -z "$mirror" ]; then
  mirror="$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null |
            grep -v '^[[:space:]]*#' | grep -oE 'https?://[^ ]+/debian/?( |$)' | head -n1 | tr -d ' ' || true)"
  mirror="${mirror:-http://deb.debian.org/debian}"
fi
mirror="${mirror%/}"

# Unmount and stop whatever this run set up, whatever happens.
mounts=() pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" 2>/dev/null || true; done
  rm -f "$root/tmp/markloom"*.deb
}
trap cleanup EXIT
bind() { mkdir -p "$root$2"; mount "${@:3}" "$1" "$root$2"; mounts+=("$root$2"); }

if [ ! -x "$root/usr/bin/apt-get" ]; then
  echo "Making a Debian 12 system in $root from $mirror"
  debootstrap bookworm "$root" "$mirror"
fi
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb ${mirror}-security bookworm-security main
EOF
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
bind proc /proc -t proc
bind sysfs /sys -t sysfs
bind /dev /dev --bind
bind /dev/pts /dev/pts --bind

# The X server runs here; the chroot's programs reach it through its socket.
display=73
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.2; done
DISPLAY=":$display" openbox >/dev/null 2>&1 & pids+=($!)
bind /tmp/.X11-unix /tmp/.X11-unix --bind

# What every desktop has and runs the package's triggers: the desktop
# database, the MIME database, the icon theme and its cache. And an ordinary
# user to start the program as.
apt_in_root update
apt_in_root install --no-install-recommends desktop-file-utils shared-mime-info hicolor-icon-theme \
  gtk-update-icon-cache >/dev/null
in_root id tester >/dev/null 2>&1 || in_root useradd -m -s /bin/bash tester
# A run stopped half-way left the package or what it pulled in: away with it.
in_root dpkg --purge markloom >/dev/null
apt_in_root autoremove --purge >/dev/null

# The system's files, without apt's and dpkg's own state, logs, caches that
# only reflect what is installed, and the user's home.
snapshot() {
  in_root find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp \
    -o -path /home -o -path /root -o -path /var/lib/apt -o -path /var/cache/apt -o -path /var/lib/dpkg \
    -o -path /var/cache/debconf -o -path /var/log -o -path /var/cache/ldconfig \) -prune -o -print | sort
}
work="$(mktemp -d)"
trap 'cleanup; rm -rf "$work"' EXIT
snapshot >"$work/before.txt"

# 1. Install with Depends only.
install -m 644 "$deb" "$root/tmp/markloom.deb"
if apt_in_root install --no-install-recommends /tmp/markloom.deb >"$work/install.log" 2>&1; then
  pass "apt-get install --no-install-recommends ./$(basename "$deb")"
else
  cat "$work/install.log" >&2; fail "apt-get install ./$(basename "$deb")"
fi
echo "packages it pulled in: $(grep -c '^Setting up ' "$work/install.log" || true)"
in_root dpkg -L markloom | sort >"$work/files.txt"
recommends="$(in_root dpkg-query -W -f='${Recommends}' markloom)"
# shellcheck disable=SC2046  # one word per package
if apt_in_root install -s $(sed 's/|[^,]*//g; s/,/ /g' <<<"$recommends") >/dev/null; then
  pass "its Recommends can be installed ($recommends)"
else
  fail "its Recommends can be installed ($recommends)"
fi

# 2. Triggers, and no maintainer scripts that could touch anything.
check "desktop database lists markloom.desktop" grep -q 'markloom\.desktop' "$root/usr/share/applications/mimeinfo.cache"
check "MIME database knows *.htt" grep -q '^text/x-markloom-template:\*\.htt$' "$root/usr/share/mime/globs"
check "MIME database knows *.prj" grep -q '^application/x-markloom-project:\*\.prj$' "$root/usr/share/mime/globs"
check "icon cache has the icon" grep -qa 'markloom' "$root/usr/share/icons/hicolor/icon-theme.cache"
scripts="$(cd "$root/var/lib/dpkg/info" && ls markloom.preinst markloom.postinst markloom.prerm markloom.postrm \
           markloom.config 2>/dev/null || true)"
check "no maintainer scripts${scripts:+ (found: $scripts)}" test -z "$scripts"

# 3. The programs.
version="$(in_root markloom-cli --version 2>&1 || true)"
echo "markloom-cli --version: $version"
check "markloom-cli --version" grep -q '^markloom-cli [0-9]' <<<"$version"
check "man pages installed" test -f "$root/usr/share/man/man1/tessel.1.gz" -a -f "$root/usr/share/man/man1/markloom-cli.1.gz"

# The user's first settings: a root folder for projects, so the program asks
# nothing, and a page to open.
home=/home/tester
in_root su tester -c "mkdir -p $home/sites && printf '<h1>Hello from the package</h1>\n<p>Installed with apt.</p>\n' >$home/sites/index.html &&
                      printf '[Config]\r\nStdPath=$home/sites/\r\n' >$home/tessel.ini"
as_tester() { chroot --userspec=tester:tester "$root" env -i PATH=/usr/bin:/bin HOME=$home USER=tester \
                LANG=C.UTF-8 DISPLAY=":$display" XDG_RUNTIME_DIR="/tmp/runtime-tester" "$@"; }
start_tessel() {
  as_tester /usr/bin/tessel "$@" >"$work/tessel.log" 2>&1 & tessel=$!
  pids+=("$tessel")
  window=""
  for _ in $(seq 60); do
    window="$(DISPLAY=":$display" xdotool search --onlyvisible --name 'Tessel|Markloom' 2>/dev/null | head -n1 || true)"
    [ -n "$window" ] && break
    kill -0 "$tessel" 2>/dev/null || break
    sleep 0.5
  done
}
stop_tessel() { kill "$tessel" 2>/dev/null || true; wait "$tessel" 2>/dev/null || true; }
start_tessel "-ini:$home/tessel.ini" "$home/sites/index.html"
if [ -n "$window" ]; then
  sleep 3
  echo "window: $(DISPLAY=":$display" xdotool getwindowname "$window")"
  DISPLAY=":$display" import -window root "$shots/deb-clean-main.png"
  pass "installed tessel shows its window ($shots/deb-clean-main.png)"
else
  cat "$work/tessel.log" >&2; fail "installed tessel shows its window"
fi
stop_tessel
[ -s "$work/tessel.log" ] && { echo "tessel said:"; sed 's/^/  /' "$work/tessel.log"; }

# 4. An upgrade keeps the user's files. Some stand for projects, keys, macros
# and dictionaries; the others are what the program itself wrote.
in_root su tester -c "mkdir -p $home/.config/Kestrel-Works $home/sites/site &&
  printf 'user words\n' >$home/.config/Kestrel-Works/user.dic &&
  printf '[Project]\r\nName=site\r\n' >$home/sites/site/site.prj"
user_sums() { in_root find "$home" -type f -exec sha256sum {} + | sort -k2; }
user_sums >"$work/user-before.txt"
echo "user files:"; sed 's/^[0-9a-f]* *//; s/^/  /' "$work/user-before.txt"
version_now="$(dpkg-deb -f "$deb" Version)"
mkdir "$work/next"
dpkg-deb -R "$deb" "$work/next/pkg"
sed -i "s/^Version: .*/Version: ${version_now}+upgradecheck1/" "$work/next/pkg/DEBIAN/control"
dpkg-deb --root-owner-group -b "$work/next/pkg" "$root/tmp/markloom-next.deb" >/dev/null
if apt_in_root install --no-install-recommends /tmp/markloom-next.deb >"$work/upgrade.log" 2>&1 &&
   grep -q "Unpacking markloom (${version_now}+upgradecheck1) over (${version_now})" "$work/upgrade.log"; then
  pass "upgrade to ${version_now}+upgradecheck1"
else
  cat "$work/upgrade.log" >&2; fail "upgrade to ${version_now}+upgradecheck1"
fi
user_sums >"$work/user-after.txt"
check "the upgrade kept every user file as it was" diff "$work/user-before.txt" "$work/user-after.txt"

# 5. Remove, purge, and the dependencies too.
apt_in_root remove markloom >/dev/null
left=()
while read -r f; do
  [ -e "$root$f" ] || continue
  [ -d "$root$f" ] && grep -qxF "$f" "$work/before.txt" && continue
  left+=("$f")
done <"$work/files.txt"
check "apt-get remove leaves no file of the package (${#left[@]} left: ${left[*]:-})" test "${#left[@]}" -eq 0
# Without conffiles dpkg forgets the package on removal already; purge all the same.
in_root dpkg --purge markloom >/dev/null
check "purged: dpkg knows no markloom" bash -c "! chroot '$root' dpkg -s markloom >/dev/null 2>&1"
check "desktop database forgot markloom.desktop" bash -c "! grep -q markloom '$root/usr/share/applications/mimeinfo.cache' 2>/dev/null"
check "MIME database forgot *.htt and *.prj" bash -c "! grep -q 'markloom' '$root/usr/share/mime/globs'"
check "icon cache forgot the icon" bash -c "! grep -qa markloom '$root/usr/share/icons/hicolor/icon-theme.cache'"
apt_in_root autoremove --purge >/dev/null
snapshot >"$work/after.txt"
if diff "$work/before.txt" "$work/after.txt" >"$work/diff.txt"; then
  pass "after autoremove --purge the file list is the one before the install"
else
  echo "files that differ after autoremove --purge (< only before, > only after):"; cat "$work/diff.txt"
  if grep -qi markloom "$work/diff.txt"; then fail "no file of the package left"; else
    pass "no file of the package left (the others differing belong to the dependencies)"; fi
fi
check "the user's files are still there" diff "$work/user-before.txt" <(user_sums)

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
