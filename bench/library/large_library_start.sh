#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# Start-to-tray-icon time and memory of the real app over a large snippet library.
# Run inside a private X session:
#   tests/e2e/xsession.sh bench/library/large_library_start.sh build/src/app/keyloom \
#       build/bench/library/make_sample_library [SNIPPETS] [RUNS]
set -uo pipefail
keyloom=$1
make_library=$2
count=${3:-100000}
runs=${4:-5}
mkdir -p "$XDG_CONFIG_HOME/keyloom"
"$make_library" "$XDG_CONFIG_HOME/keyloom/Keyloom.json" "$count" || exit 1
times=()
cpus=()
users=()
faults=()
for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$keyloom" >/dev/null 2>&1 &
    pid=$!
    # The tray icon is the first window the app maps.
    until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do
        kill -0 "$pid" 2>/dev/null || { echo "keyloom exited early"; exit 1; }
        sleep 0.005
    done
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000000 )))
    # CPU time the app had used by then (user + system), which a busy machine does not inflate.
    read -r -a stat < /proc/$pid/stat
    cpus+=($(( (stat[13] + stat[14]) * 1000 / $(getconf CLK_TCK) )))
    users+=($(( stat[13] * 1000 / $(getconf CLK_TCK) )))
    faults+=(${stat[9]})
    sleep 2
    rss=$(awk '/^VmRSS/ {print $2}' /proc/$pid/status)
    hwm=$(awk '/^VmHWM/ {print $2}' /proc/$pid/status)
    kill "$pid"; wait "$pid" 2>/dev/null
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "start to tray icon with $count snippets: median ${sorted[$((runs / 2))]} ms, min ${sorted[0]} ms, max ${sorted[$((runs - 1))]} ms over $runs launches"
sortedcpu=($(printf '%s\n' "${cpus[@]}" | sort -n))
sorteduser=($(printf '%s\n' "${users[@]}" | sort -n))
sortedfaults=($(printf '%s\n' "${faults[@]}" | sort -n))
echo "CPU time used by the app until the icon: median ${sortedcpu[$((runs / 2))]} ms, min ${sortedcpu[0]} ms (user time: median ${sorteduser[$((runs / 2))]} ms; page faults: median ${sortedfaults[$((runs / 2))]})"
echo "resident memory 2 s after the icon (last launch): $((rss / 1024)) MiB; peak $((hwm / 1024)) MiB; file $(( $(stat -c %s "$XDG_CONFIG_HOME/keyloom/Keyloom.json") / 1048576 )) MiB"
