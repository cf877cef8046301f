#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, when
# any is missing. Run as root on Debian 12.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n qt6-qpa-plugins
  dpkg-dev lintian appstream
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
  xvfb xauth
  python3 python3-vobject universal-ctags
  qtkeychain-qt6-dev radicale vdirsyncer openssl
  poppler-utils fonts-symbola
  libphonenumber-dev
  clang libclang-rt-14-dev
  fonts-liberation2 fonts-dejavu-core
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The tests run a Firebird server of their own. Installing Debian's
# firebird3.0-server would also start a system-wide server (its postinst
# enables and starts the firebird3.0 service listening on port 3050), so only
# its server binary is extracted from the package, under /opt, where the build
# looks for it. The libraries it needs come with the packages above.
server_root=/opt/firebird3.0-server
if [ ! -x "$server_root/usr/sbin/firebird" ]; then
  echo "Extracting the Firebird server binary into $server_root"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  work=$(mktemp -d)
  (cd "$work" && apt-get download -qq firebird3.0-server >/dev/null 2>&1 || {
    $SUDO apt-get update -qq && apt-get download -qq firebird3.0-server >/dev/null; })
  $SUDO mkdir -p "$server_root"
  $SUDO dpkg-deb -x "$work"/firebird3.0-server_*.deb "$server_root"
  rm -rf "$work"
fi
