#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# Runs one command inside a private headless KWin (kwin_wayland --virtual) with its own session
# bus, and with keyloom installed from BUILD_DIR into a private prefix (cmake --install) whose
# share folder is on XDG_DATA_DIRS, as a user has it: KWin finds keyloom's desktop file there and
# grants it fake input. Everything it starts is stopped on exit.
# Usage: kdesession.sh BUILD_DIR FAKE_KEYBOARD COMMAND [ARGS...]
# The command sees WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, XDG_CONFIG_HOME,
# HOME, KEYLOOM (the installed program) and KEYLOOM_SEAT (a FIFO: write "chord ctrl+alt+1" lines
# to press keys through the fake keyboard), and of the caller's environment only what
# session_lib.sh passes through. The keyboard layouts are German and Russian, German active.
# With KEYLOOM_CPU_LOAD=1 one busy loop per core runs for the whole session.
# Exits 77 (skipped) only when kwin_wayland is not installed or cannot run here at all.
set -uo pipefail
source "$(dirname "$(readlink -f "$0")")/../session_lib.sh"
build=${1:?usage: kdesession.sh BUILD_DIR FAKE_KEYBOARD COMMAND [ARGS...]}
fake_keyboard=$(readlink -f "${2:?}")
shift 2
kwin=$(command -v kwin_wayland || true)
[ -n "$kwin" ] || session_skip "kwin_wayland is not installed (tools/deps.sh --test installs kwin-wayland)"
for tool in dbus-daemon dbus-send; do
    command -v $tool >/dev/null || { echo "kdesession: $tool is missing (tools/deps.sh --test)" >&2; exit 1; }
done

session_begin kde
chmod 755 "$work"
# The installed binary carries a file capability this container cannot honour ("Operation not
# permitted"); a copy has none and, still named kwin_wayland, runs the same.
mkdir -p "$work/bin" "$work/share/applications"
cp "$kwin" "$work/bin/kwin_wayland"

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
    session_fail "cmake --install failed" "$work/install.log"
[ -x "$work/prefix/bin/keyloom" ] || session_fail "no installed keyloom"

# The fake keyboard needs the same grant as keyloom.
cat >"$work/share/applications/keyloom-test-keyboard.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Keyloom test keyboard
NoDisplay=true
Exec=$fake_keyboard
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input
ENTRY

# KF6 finds desktop files (the fake-input grant above, keyloom's own) only through an XDG
# applications menu, which a full Plasma session installs and this one lacks.
mkdir -p "$work/xdg/menus"
cat >"$work/xdg/menus/applications.menu" <<'MENU'
<!DOCTYPE Menu PUBLIC "-//freedesktop//DTD Menu 1.0//EN"
 "http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd">
<Menu>
  <Name>Applications</Name>
  <DefaultAppDirs/>
  <DefaultDirectoryDirs/>
  <Include><All/></Include>
</Menu>
MENU

mkdir -m 700 "$work/run" "$work/home" "$work/config" "$work/cache"
cat >"$work/config/kxkbrc" <<'CONF'
[Layout]
LayoutList=de,ru
Use=true
CONF
mkfifo -m 600 "$work/seat"

session_pass_through
base_env=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
          XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" LANG=C.UTF-8
          XDG_DATA_DIRS="$work/prefix/share:$work/share:/usr/local/share:/usr/share"
          XDG_CONFIG_DIRS="$work/xdg:/etc/xdg"
          XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE KWIN_COMPOSE=Q)
session_bus "${base_env[@]}"
base_env+=(DBUS_SESSION_BUS_ADDRESS="$session_bus_address")

socket=keyloom-kwin
"${base_env[@]}" "$work/bin/kwin_wayland" --virtual --no-lockscreen --socket "$socket" \
    --width 1280 --height 800 >"$work/kwin.log" 2>&1 &
kwin_pid=$!
session_track $kwin_pid
kwin_ready() {
    [ -S "$work/run/$socket" ] && "${base_env[@]}" dbus-send --session --print-reply \
        --dest=org.kde.KWin /KWin org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1
}
session_wait 30 $kwin_pid kwin_ready
case $? in
    2) # KWin itself gave up: it cannot run on this machine.
        echo "SKIP: kwin_wayland cannot start here; its log:"; cat "$work/kwin.log"
        exit 77 ;;
    1) session_fail "kwin_wayland runs but did not answer within 30 s" "$work/kwin.log" ;;
esac
session_env=("${base_env[@]}" "${session_passed[@]}" WAYLAND_DISPLAY="$socket"
             KEYLOOM_SEAT="$work/seat" KEYLOOM="$work/prefix/bin/keyloom")

session_seat_keyboard "$fake_keyboard" "${session_env[@]}"
session_cpu_load_if_asked
"${session_env[@]}" "$@"
