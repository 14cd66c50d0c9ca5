# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# The user's hands in a GNOME test: mutter_hands.py, driven one command at a time. Sourced after
# ../lib.sh (it needs $work and $pids).

# Starts HANDS_SCRIPT (mutter_hands.py) on a FIFO of its own.
start_hands() {
    fifo="$work/hands"
    mkfifo "$fifo"
    : >"$fifo.done"
    python3 "$1" "$fifo" >"$work/hands.log" 2>&1 &
    pids+=($!)
    commands=0
}

# Runs one command of the hands; false (and their log shown) when it failed or took over 15 s.
hands() {
    commands=$((commands + 1))
    echo "$*" >"$fifo"
    for _ in $(seq 300); do
        if grep -q "^done $commands\b" "$fifo.done"; then
            grep -q "^done $commands ERROR" "$fifo.done" || return 0
            break
        fi
        sleep 0.05
    done
    echo "  (the hands did not do \"$*\": $(grep "^done $commands\b" "$fifo.done" || echo "no answer in 15 s"))"
    tail -n 5 "$work/hands.log"
    return 1
}
