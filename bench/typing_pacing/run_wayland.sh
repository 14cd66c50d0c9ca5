#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# Runs the typing pacing benchmark inside a private headless sway (as a created user when run as
# root), next to wtype on the same text.
# Usage: bench/typing_pacing/run_wayland.sh BUILD_DIR [--chars N] [--rates 25,120] [--corpus mixed|latin]
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
build=$(readlink -f "${1:?usage: run_wayland.sh BUILD_DIR [--chars N] [--rates 25,120]}")
shift
exec "$here/../../tests/e2e/wayland/waysession.sh" "$build/tests/e2e/wayland/keyloom_test_seat_keyboard" \
    env QT_QPA_PLATFORM=wayland "$build/bench/typing_pacing/typing_pacing_bench" "$@"
