#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# Runs the typing pacing benchmark inside a private Xvfb + jwm session.
# Usage: bench/typing_pacing/run.sh BUILD_DIR [--chars N] [--rates 25,120] [--corpus mixed|latin]
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
build=${1:?usage: run.sh BUILD_DIR [--chars N] [--rates 25,120]}
shift
exec "$here/../../tests/e2e/xsession.sh" "$build/bench/typing_pacing/typing_pacing_bench" "$@"
