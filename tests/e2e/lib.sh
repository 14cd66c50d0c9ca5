# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers

# Helpers of the shell-driven end-to-end tests; source it from a test that runs inside
# xsession.sh. It makes a work folder, counts passes and failures, and stops every process a
# test registered in `pids` when the test exits.
source "$(dirname "${BASH_SOURCE[0]}")/session_lib.sh"
work=$(mktemp -d /tmp/keyloom-e2e.XXXXXX)
passed=0
failed=0
pids=()

e2e_cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap e2e_cleanup EXIT

pass() { echo "PASS: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
b64() { printf '%s' "$1" | base64 -w0; }

# The standard domain of this session holds four plain ASCII snippets: Greeting "hello there",
# Address "12 Main Street", Sign-off "kind regards", Phone "555 0100".
write_four_snippets() {
    mkdir -p "$XDG_CONFIG_HOME/keyloom"
    printf '{"snippets":{"$data":"%s"}}' "$(b64 '[
 {"id":"11111111-1111-4111-8111-111111111111","title":"Greeting","text":"hello there"},
 {"id":"22222222-2222-4222-8222-222222222222","title":"Address","text":"12 Main Street"},
 {"id":"33333333-3333-4333-8333-333333333333","title":"Sign-off","text":"kind regards"},
 {"id":"44444444-4444-4444-8444-444444444444","title":"Phone","text":"555 0100"}]')" \
        >"$XDG_CONFIG_HOME/keyloom/Keyloom.json"
}

# Prints the tally and fails when anything failed.
finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

# An xterm that writes what it receives to OUT, focused; sets $term_win.
start_terminal() {
    local out=$1 title=$2
    : >"$out"
    xterm -T "$title" -geometry 80x10+100+100 -e sh -c "stty -icanon -echo; exec cat > '$out'" &
    pids+=($!)
    term_win=$(xdotool search --sync --name "^$title\$" | head -n1)
    focus_terminal
}

focus_terminal() {
    xdotool windowactivate --sync "$term_win" >/dev/null 2>&1 || xdotool windowfocus --sync "$term_win"
    sleep 0.3
}

# Prints the path of a new script that makes its terminal raw and writes what the terminal
# receives to OUT: as the one word after -e it reads the same to every terminal (sakura 3.8.6
# takes -e's argument as one command line, 3.8.9 the words after it as the command).
receiving_command() {
    local script
    script=$(mktemp "$work/receive.XXXXXX")
    printf '#!/bin/sh\nstty -icanon -echo\nexec cat > '"'"'%s'"'"'\n' "$1" >"$script"
    chmod 755 "$script"
    echo "$script"
}

# Starts KEYLOOM with ARGS; sets $app_pid once the app has a window (its tray icon).
start_keyloom() {
    local keyloom=$1
    shift
    "$keyloom" "$@" >"$work/keyloom.log" 2>&1 &
    app_pid=$!
    pids+=($app_pid)
    for _ in $(seq 100); do
        xdotool search --pid "$app_pid" >/dev/null 2>&1 && break
        sleep 0.05
    done
    sleep 0.5
}

stop_keyloom() {
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
}

# Waits up to ~6 s for FILE to hold exactly EXPECTED.
expect_file() {
    local file=$1 expected=$2 name=$3
    for _ in $(seq 60); do
        [ "$(cat "$file")" = "$expected" ] && { pass "$name"; return; }
        sleep 0.1
    done
    fail "$name (got '$(cat "$file")', wanted '$expected')"
}

# Size of FILE now, to look only at what arrives after this point (the terminal's cat keeps
# writing at its own offset, so the file is never truncated under it).
mark() { stat -c %s "$1"; }

# Waits up to ~6 s for FILE to hold exactly EXPECTED after byte offset MARK.
expect_appended() {
    local file=$1 from=$2 expected=$3 name=$4
    for _ in $(seq 60); do
        [ "$(tail -c +$((from + 1)) "$file")" = "$expected" ] && { pass "$name"; return; }
        sleep 0.1
    done
    fail "$name (got '$(tail -c +$((from + 1)) "$file")', wanted '$expected')"
}

# With KEYLOOM_E2E_BUSY set, one busy loop per core for the rest of the test (stopped with it).
busy_loops_if_asked() {
    [ -n "${KEYLOOM_E2E_BUSY:-}" ] || return 0
    cpu_load_start
    pids+=("${cpu_load_pids[@]}")
    echo "busy loops: ${#cpu_load_pids[@]}"
}
