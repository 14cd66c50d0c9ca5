#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# Installs Keyloom's dependencies from Debian's packages. --test adds what the test suite needs.
set -euo pipefail
build=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
       libx11-dev libxtst-dev libx11-xcb-dev libxcb1-dev libxkbcommon-dev libxkbcommon-x11-dev
       libwayland-dev qt6-wayland
       qt6-tools-dev qt6-l10n-tools hicolor-icon-theme fonts-dejavu-core)
test=(libgtest-dev libgmock-dev libbenchmark-dev xvfb jwm xterm xdotool x11-xkb-utils
      x11-utils x11-xserver-utils xclip sakura xfwm4 xfconf dbus appstream desktop-file-utils
      dpkg-dev file debootstrap wget lintian reuse
      sway wl-clipboard wtype python3-gi gir1.2-gtk-3.0 kwin-wayland libkf5globalaccel-bin mutter
      xdg-desktop-portal xdg-desktop-portal-gnome
      chromium firefox-esr openjdk-17-jdk-headless openjdk-17-jre)
want=("${build[@]}")
[ "${1:-}" = "--test" ] && want+=("${test[@]}")

missing=()
for p in "${want[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
