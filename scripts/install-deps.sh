#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running DemoBivista need.
# Idempotent: asks apt only for what is missing, and updates the package lists only then. Waits
# while another package manager holds apt's or dpkg's lock.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libeigen3-dev
  fonts-dejavu-core fonts-liberation2
  dpkg-dev desktop-file-utils lintian appstream
  libxcb1-dev xvfb openbox x11-utils wmctrl
  dbus-daemon at-spi2-core
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi

# Another package manager may be running (a desktop's automatic updates, say). apt-get waits for
# dpkg's lock by itself for up to wait_seconds; the locks it gives up on at once (the package
# lists' and the downloads') are retried here for as long.
wait_seconds=600
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
apt_get() {
  local deadline=$((SECONDS + wait_seconds))
  until "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 \
        apt-get -o DPkg::Lock::Timeout="$wait_seconds" "$@" 2>"$errors"; do
    cat "$errors" >&2
    if ! grep -q '^E: Could not get lock' "$errors" || [ "$SECONDS" -ge "$deadline" ]; then
      return 1
    fi
    echo "Waiting for the other package manager to finish..." >&2
    sleep 3
  done
  cat "$errors" >&2
}

echo "Installing: ${missing[*]}"
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
