#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# Runs the command-line latency benchmark inside a private Xvfb + jwm session.
# Usage: bench/control/run.sh BUILD_DIR [runs]
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
build=${1:?usage: run.sh BUILD_DIR [runs]}
shift
exec "$here/../../tests/e2e/xsession.sh" "$build/bench/control/bench_command_latency" "$@"
