#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# Prints start-to-tray-icon time (median of N launches), resident memory of the idle app, and
# how often the idle app wakes up (context switches of all its threads over 10 s).
# Run inside a private X session: tests/e2e/xsession.sh bench/app/app_bench.sh KEYLOOM [N]
set -uo pipefail
keyloom=$1
runs=${2:-15}
times=()
for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$keyloom" -uiTesting >/dev/null 2>&1 &
    pid=$!
    # The tray icon is the first window the app maps.
    until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do
        kill -0 "$pid" 2>/dev/null || { echo "keyloom exited early"; exit 1; }
        sleep 0.002
    done
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000000 )))
    kill "$pid"; wait "$pid" 2>/dev/null
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "start to tray icon shown: median ${sorted[$((runs / 2))]} ms, min ${sorted[0]} ms, max ${sorted[$((runs - 1))]} ms over $runs launches"

"$keyloom" >/dev/null 2>&1 &
pid=$!
sleep 3
rss=$(awk '/^VmRSS/ {print $2}' /proc/$pid/status)
echo "idle resident memory: $((rss / 1024)) MiB ($rss kB)"
switches() {
    local total=0
    for t in /proc/$pid/task/*/status; do
        total=$((total + $(awk '/^(voluntary|nonvoluntary)_ctxt_switches/ {s += $2} END {print s}' "$t")))
    done
    echo $total
}
before=$(switches)
sleep 10
after=$(switches)
echo "idle wakeups over 10 s (context switches, all threads): $((after - before))"
kill "$pid"; wait "$pid" 2>/dev/null
