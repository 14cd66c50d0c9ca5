#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# Runs one command inside a private headless sway session. sway refuses to run as root, so when
# started as root this creates an unprivileged user (removed again afterwards if it was created
# here) and runs sway, a long-lived seat keyboard and the command as that user, with a private
# 0700 runtime folder. Everything it starts is stopped on exit.
# Usage: waysession.sh SEAT_KEYBOARD COMMAND [ARGS...]
# The command sees WAYLAND_DISPLAY, SWAYSOCK, XDG_RUNTIME_DIR, XDG_CONFIG_HOME, HOME and
# KEYLOOM_SEAT (a FIFO: write "chord ctrl+alt+1" lines to press chords on the seat keyboard), and
# of the caller's environment only what session_lib.sh passes through.
# With KEYLOOM_CPU_LOAD=1 one busy loop per core runs for the whole session.
# Exits 77 (skipped) only when sway is not installed.
set -uo pipefail
source "$(dirname "$(readlink -f "$0")")/../session_lib.sh"
seat_keyboard=${1:?usage: waysession.sh SEAT_KEYBOARD COMMAND [ARGS...]}
shift
command -v sway >/dev/null || session_skip "sway is not installed (tools/deps.sh --test installs it)"

session_begin wl
chmod 755 "$work"
mkdir -m 700 "$work/run" "$work/home" "$work/config"
mkfifo -m 600 "$work/seat"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    # One user per session, so sessions run side by side never share (or remove) each other's.
    test_user=keyloom-e2e-$$
    if ! id -u "$test_user" >/dev/null 2>&1; then
        useradd --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$test_user" ||
            session_fail "cannot create the test user"
        session_on_exit 'userdel "$test_user" 2>/dev/null'
    fi
    as_user=(setpriv --reuid="$(id -u "$test_user")" --regid="$(id -g "$test_user")" --init-groups)
    chown "$test_user:" "$work/run" "$work/home" "$work/config" "$work/seat"
fi

cat >"$work/sway.conf" <<'CONF'
output HEADLESS-1 resolution 1280x800
default_border none
default_floating_border none
focus_on_window_activation focus
CONF
chmod 644 "$work/sway.conf"

session_pass_through
base_env=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
          XDG_CONFIG_HOME="$work/config" LANG=C.UTF-8 XDG_SESSION_TYPE=wayland)
"${as_user[@]}" "${base_env[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
sway_pid=$!
session_track $sway_pid
sway_ready() {
    socket=$(cd "$work/run" && ls wayland-* 2>/dev/null | grep -v '\.lock$' | head -n1)
    ipc=$(ls "$work/run"/sway-ipc.*.sock 2>/dev/null | head -n1)
    [ -n "$socket" ] && [ -n "$ipc" ]
}
session_wait 20 $sway_pid sway_ready || session_fail "sway did not start" "$work/sway.log"
session_env=("${base_env[@]}" "${session_passed[@]}" WAYLAND_DISPLAY="$socket" SWAYSOCK="$ipc"
             KEYLOOM_SEAT="$work/seat")

session_seat_keyboard "$seat_keyboard" "${as_user[@]}" "${session_env[@]}"
session_cpu_load_if_asked
"${as_user[@]}" "${session_env[@]}" "$@"
