#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# Runs bench_hotkeys_gui_block inside a private headless KWin session (its own session bus, its
# own kglobalaccel started on demand). Usage: bench/hotkeys/run_kde.sh BUILD_DIR [ROUNDS]
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
build=$(readlink -f "${1:?usage: run_kde.sh BUILD_DIR [ROUNDS]}")
exec "$here/../../tests/e2e/kde/kdesession.sh" "$build" \
    "$build/tests/e2e/kde/keyloom_test_fake_keyboard" \
    "$build/bench/hotkeys/bench_hotkeys_gui_block" "${2:-5}"
