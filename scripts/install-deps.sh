#!/usr/bin/env bash
# Installs the Debian packages Plotmere needs to build, test and run, and only
# those that are missing, so a second run on a ready machine costs a dpkg query.
set -euo pipefail

packages=(
    # toolchain and build
    g++ cmake ninja-build make pkg-config clang-format
    # core
    libtbb-dev zlib1g-dev libzstd-dev
    # shell
    qt6-base-dev qt6-base-dev-tools libgl-dev libsimdjson-dev fonts-dejavu-core
    # tests
    libgtest-dev xvfb xdotool imagemagick at-spi2-core gir1.2-atspi-2.0
    python3-gi python3-dbus trash-cli dbus
    # Scan over SSH: a throw-away sshd on the loopback address
    openssh-server openssh-client
    # the Debian packages: dpkg-shlibdeps for their Depends, and the checks of what they ship
    dpkg-dev desktop-file-utils appstream lintian
    # scanner comparison kit (benchmarks only)
    gdu ncdu
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
