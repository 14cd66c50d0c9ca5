#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# Runs one command inside a private headless sway session. sway refuses to run as root, so when
# started as root this creates an unprivileged user (removed again afterwards if it was created
# here) and runs sway, a long-lived seat keyboard and the command as that user, with a private
# 0700 runtime folder. Everything it starts is stopped on exit.
# Usage: waysession.sh SEAT_KEYBOARD COMMAND [ARGS...]
# The command sees WAYLAND_DISPLAY, SWAYSOCK, XDG_RUNTIME_DIR, XDG_CONFIG_HOME, HOME and
# KEYLOOM_SEAT (a FIFO: write "chord ctrl+alt+1" lines to press chords on the seat keyboard).
# With KEYLOOM_CPU_LOAD=1 one busy loop per core runs for the whole session.
# Exits 77 (skipped) only when sway is not installed.
set -uo pipefail
seat_keyboard=${1:?usage: waysession.sh SEAT_KEYBOARD COMMAND [ARGS...]}
shift
if ! command -v sway >/dev/null; then
    echo "SKIP: sway is not installed (tools/deps.sh --test installs it)"
    exit 77
fi

# One user per session, so sessions run side by side never share (or remove) each other's user.
test_user=keyloom-e2e-$$
created_user=
work=$(mktemp -d /tmp/keyloom-wl.XXXXXX)
chmod 755 "$work"
sway_pid= ; seat_pid=
load_pids=()
cleanup() {
    exec 7>&- 2>/dev/null
    for p in "${load_pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
    [ -n "$seat_pid" ] && kill "$seat_pid" 2>/dev/null && wait "$seat_pid" 2>/dev/null
    [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null && wait "$sway_pid" 2>/dev/null
    rm -rf "$work"
    [ -n "$created_user" ] && userdel "$test_user" 2>/dev/null
}
trap cleanup EXIT
trap 'exit 130' INT TERM

as_user=()
if [ "$(id -u)" -eq 0 ]; then
    if ! id -u "$test_user" >/dev/null 2>&1; then
        useradd --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$test_user" ||
            { echo "waysession: cannot create the test user" >&2; exit 1; }
        created_user=1
    fi
    as_user=(setpriv --reuid="$(id -u "$test_user")" --regid="$(id -g "$test_user")" --init-groups)
    mkdir -m 700 "$work/run" "$work/home" "$work/config"
    chown "$test_user:" "$work/run" "$work/home" "$work/config"
else
    mkdir -m 700 "$work/run" "$work/home" "$work/config"
fi
mkfifo -m 600 "$work/seat"
[ ${#as_user[@]} -gt 0 ] && chown "$test_user:" "$work/seat"

cat >"$work/sway.conf" <<'CONF'
output HEADLESS-1 resolution 1280x800
default_border none
default_floating_border none
focus_on_window_activation focus
CONF
chmod 644 "$work/sway.conf"

base_env=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
          XDG_CONFIG_HOME="$work/config" LANG=C.UTF-8 XDG_SESSION_TYPE=wayland)
"${as_user[@]}" "${base_env[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
sway_pid=$!
socket= ; ipc=
for _ in $(seq 200); do
    socket=$(cd "$work/run" && ls wayland-* 2>/dev/null | grep -v '\.lock$' | head -n1)
    ipc=$(ls "$work/run"/sway-ipc.*.sock 2>/dev/null | head -n1)
    [ -n "$socket" ] && [ -n "$ipc" ] && break
    kill -0 "$sway_pid" 2>/dev/null || break
    sleep 0.05
done
if [ -z "$socket" ] || [ -z "$ipc" ]; then
    echo "waysession: sway did not start" >&2; cat "$work/sway.log" >&2; exit 1
fi
session_env=("${base_env[@]}" WAYLAND_DISPLAY="$socket" SWAYSOCK="$ipc" KEYLOOM_SEAT="$work/seat")

exec 7<>"$work/seat"
"${as_user[@]}" "${session_env[@]}" "$seat_keyboard" <&7 >"$work/seat.log" 2>&1 &
seat_pid=$!
for _ in $(seq 100); do
    grep -q ready "$work/seat.log" 2>/dev/null && break
    sleep 0.05
done
grep -q ready "$work/seat.log" || { echo "waysession: no seat keyboard" >&2; cat "$work/seat.log" >&2; exit 1; }

if [ "${KEYLOOM_CPU_LOAD:-}" = 1 ]; then
    for _ in $(seq "$(nproc)"); do
        ( while :; do :; done ) &
        load_pids+=($!)
    done
    for p in "${load_pids[@]}"; do
        kill -0 "$p" 2>/dev/null || { echo "waysession: the CPU load did not start" >&2; exit 1; }
    done
    echo "waysession: ${#load_pids[@]} busy loops keep every core loaded"
fi

# Sanitizer and test settings pass through.
extra=()
for name in LSAN_OPTIONS UBSAN_OPTIONS ASAN_OPTIONS CI KEYLOOM_E2E_REPEAT; do
    [ -n "${!name:-}" ] && extra+=("$name=${!name}")
done
"${as_user[@]}" "${session_env[@]}" "${extra[@]}" "$@"
rc=$?
exit $rc
