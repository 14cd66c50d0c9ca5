#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# Runs the command-line latency benchmark inside a private Xvfb + jwm session.
# With KEYLOOM_BENCH_BUSY=1 one busy loop per core runs meanwhile (stopped at the end).
# Usage: bench/control/run.sh BUILD_DIR [runs]
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
build=${1:?usage: run.sh BUILD_DIR [runs]}
shift
busy=()
stop_busy() {
    for p in "${busy[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${busy[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap stop_busy EXIT
if [ "${KEYLOOM_BENCH_BUSY:-}" = 1 ]; then
    for _ in $(seq "$(nproc)"); do
        (while :; do :; done) &
        busy+=($!)
    done
    echo "busy loops: ${#busy[@]}"
fi
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$here/../../tests/e2e/xsession.sh" "$build/bench/control/bench_command_latency" "$@"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
