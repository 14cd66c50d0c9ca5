# shellcheck shell=bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers

# What every private test session has in common, sourced by xsession.sh, wayland/waysession.sh,
# kde/kdesession.sh and gnome/muttersession.sh: a work folder, the processes it starts (stopped
# in reverse order when the session ends, the work folder removed after them), waits for a
# program to be ready, the CPU load of the _under_load variants, the settings that pass through
# to the command, and a seat keyboard fed from a FIFO.
# Sourcing defines functions only; session_begin starts a session.

# session_begin NAME: sets `work` to a new folder /tmp/keyloom-NAME.XXXXXX and ends the session
# when the shell exits. NAME also prefixes the session's messages.
session_begin() {
    session_name=$1
    session_pids=()
    session_exit_hooks=()
    work=$(mktemp -d "/tmp/keyloom-$1.XXXXXX") || { echo "$1: cannot make a work folder" >&2; exit 1; }
    trap session_end EXIT
    trap 'exit 130' INT TERM HUP
}

# Stops what session_track registered, newest first, then runs the exit hooks and removes `work`.
session_end() {
    local i
    exec 7>&- 2>/dev/null
    for ((i = ${#session_pids[@]} - 1; i >= 0; i--)); do
        kill "${session_pids[i]}" 2>/dev/null && wait "${session_pids[i]}" 2>/dev/null
    done
    for ((i = ${#session_exit_hooks[@]} - 1; i >= 0; i--)); do
        eval "${session_exit_hooks[i]}"
    done
    [ -n "${work:-}" ] && rm -rf "$work"
}

# session_track PID...: stopped when the session ends.
session_track() { session_pids+=("$@"); }
# session_on_exit COMMAND: run (eval'd) when the session ends, after its processes are stopped.
session_on_exit() { session_exit_hooks+=("$1"); }

# session_fail MESSAGE [LOG...]: says what did not start, shows its logs, ends the session.
session_fail() {
    echo "$session_name: $1" >&2
    shift
    local log
    for log in "$@"; do
        [ -e "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
    done
    exit 1
}

# session_skip MESSAGE: the suite cannot run here (exit status 77, which CTest counts as skipped).
session_skip() {
    echo "SKIP: $1"
    exit 77
}

# session_wait SECONDS PID COMMAND...: runs COMMAND every 50 ms until it succeeds (status 0),
# PID has exited (status 2; PID may be empty) or SECONDS have passed (status 1).
session_wait() {
    local seconds=$1 pid=$2
    shift 2
    local now end=$((${EPOCHREALTIME//[!0-9]/} + seconds * 1000000))
    while :; do
        "$@" && return 0
        [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null && return 2
        now=${EPOCHREALTIME//[!0-9]/}
        [ "$now" -ge "$end" ] && return 1
        sleep 0.05
    done
}

# cpu_load_start: one busy loop per core, their process ids in `cpu_load_pids`; fails when one
# did not start. Used by the sessions (KEYLOOM_CPU_LOAD=1) and by tests that load the CPU for
# part of their run (lib.sh).
cpu_load_start() {
    local i
    cpu_load_pids=()
    for ((i = 0; i < $(nproc); i++)); do
        (while :; do :; done) &
        cpu_load_pids+=($!)
    done
    for i in "${cpu_load_pids[@]}"; do kill -0 "$i" 2>/dev/null || return 1; done
}

# With KEYLOOM_CPU_LOAD=1, one busy loop per core for the rest of the session.
session_cpu_load_if_asked() {
    [ "${KEYLOOM_CPU_LOAD:-}" = 1 ] || return 0
    local started=0
    cpu_load_start || started=1
    session_track "${cpu_load_pids[@]}"
    [ $started -eq 0 ] || session_fail "the CPU load did not start"
    echo "$session_name: ${#cpu_load_pids[@]} busy loops keep every core loaded"
}

# Sets `session_passed` to the NAME=VALUE settings that reach the command in a session with a
# clean environment: the sanitizers' options, CI, and every KEYLOOM_* setting (the tests' own
# knobs). A session sets its own KEYLOOM_* values after these, so its values win.
session_pass_through() {
    local name
    session_passed=()
    for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS CI $(compgen -e KEYLOOM_); do
        [ -n "${!name:-}" ] && session_passed+=("$name=${!name}")
    done
}

# session_bus ENV...: a private D-Bus session bus started through ENV (an `env -i ...` prefix:
# services the bus starts on demand get that environment); sets `session_bus_address`.
session_bus() {
    "$@" dbus-daemon --session --nofork --nopidfile --print-address=3 \
        3>"$work/bus" 2>"$work/bus.log" &
    local pid=$!
    session_track "$pid"
    session_wait 10 "$pid" test -s "$work/bus" || session_fail "dbus-daemon did not start" "$work/bus.log"
    session_bus_address=$(head -n1 "$work/bus")
}

# session_seat_keyboard PROGRAM [ENV...]: starts PROGRAM (through the ENV prefix, if any) reading
# the FIFO $work/seat, which the session made, as its standard input, and waits until it says
# "ready". The FIFO is held open on descriptor 7, so the keyboard outlives each writer.
session_seat_keyboard() {
    local program=$1
    shift
    exec 7<>"$work/seat"
    "$@" "$program" <&7 >"$work/seat.log" 2>&1 &
    local pid=$!
    session_track "$pid"
    session_wait 10 "$pid" grep -q ready "$work/seat.log" ||
        session_fail "the seat keyboard did not start" "$work/seat.log"
}
