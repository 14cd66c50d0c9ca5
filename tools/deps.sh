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
      x11-utils x11-xserver-utils xclip sakura xfce4-terminal xfwm4 xfconf dbus appstream desktop-file-utils
      dpkg-dev file debootstrap wget lintian reuse
      sway wl-clipboard wtype python3-gi gir1.2-gtk-3.0 kwin-wayland mutter
      at-spi2-core python3-pyatspi qt6ct adwaita-icon-theme qt6-translations-l10n
      xdg-desktop-portal xdg-desktop-portal-gnome gnome-shell
      chromium firefox-esr default-jdk-headless default-jre)
# Packages whose name differs between releases: the first one the archive offers is taken
# (Debian 12 ships KF5's kglobalaccel as a program, Debian 13 KF6's as kglobalacceld).
test_one_of=("libkf5globalaccel-bin|kglobalacceld")
want=("${build[@]}")
[ "${1:-}" = "--test" ] && want+=("${test[@]}")

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive

installed() { local s; s=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) || return 1; [ "$s" = 'install ok installed' ]; }
offered() { local p; p=$(apt-cache policy "$1" 2>/dev/null); case $p in *"Candidate: (none)"*|"") return 1 ;; *"Candidate: "*) return 0 ;; *) return 1 ;; esac; }

updated=
if [ "${1:-}" = "--test" ]; then
    for choice in "${test_one_of[@]}"; do
        IFS='|' read -r -a names <<<"$choice"
        pick=
        for n in "${names[@]}"; do installed "$n" && { pick=$n; break; }; done
        if [ -z "$pick" ]; then
            [ -n "$updated" ] || { "${as_root[@]}" apt-get update -qq; updated=1; }
            for n in "${names[@]}"; do offered "$n" && { pick=$n; break; }; done
        fi
        [ -n "$pick" ] || { echo "deps.sh: none of ${names[*]} is offered by this release" >&2; exit 1; }
        want+=("$pick")
    done
fi

missing=()
for p in "${want[@]}"; do
    installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

[ -n "$updated" ] || "${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
