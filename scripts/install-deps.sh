#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need, but only those missing.
#   ./scripts/install-deps.sh [--screen-tools]
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  libsnmp-dev snmp snmpd
  libfreexl-dev libsqlite3-dev libgsf-1-dev libxlsxwriter-dev zlib1g-dev libreoffice-calc-nogui
  qt6-charts-dev libqt6opengl6-dev
  prometheus-cpp-dev prometheus prometheus-alertmanager
  libgtest-dev googletest
  fonts-wqy-microhei
  python3 python3-xlwt python3-xlrd python3-openpyxl
  xvfb xauth
  clang-14 libclang-rt-14-dev llvm-14
)

# --screen-tools adds what driving the console on a virtual display needs (keys and clicks, screenshots),
# and a browser that takes screenshots of web pages headless.
if [ "${1:-}" = "--screen-tools" ]; then
  packages+=(xdotool imagemagick chromium)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
