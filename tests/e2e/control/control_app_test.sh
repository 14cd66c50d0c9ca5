#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# End-to-end checks of the keyloom command line against the real app, xterm and the Qt test
# form. Runs inside tests/e2e/xsession.sh. Usage: control_app_test.sh KEYLOOM FORM KEY_BINDER
set -uo pipefail
keyloom=$1
form=$2
binder=$3
source "$(dirname "$0")/../lib.sh"
busy_loops_if_asked

# Runs `keyloom ARGS…` and records its exit status in $rc and its error output in $work/err.
cmd() { timeout --foreground 60 "$keyloom" "$@" 2>"$work/err"; rc=$?; }
expect_rc() { [ "$rc" = "$1" ] && pass "$2" || fail "$2 (exit $rc, wanted $1: $(cat "$work/err"))"; }

# The running instance's process id, from its lock file.
instance_pid() { head -n1 "$XDG_RUNTIME_DIR/keyloom.lock" 2>/dev/null; }

write_four_snippets
out="$work/typed"
start_terminal "$out" cliterm

# --- With no Keyloom running, a delivery starts one and waits until it can deliver.
[ -e "$XDG_RUNTIME_DIR/keyloom.lock" ] && fail "no instance runs at first"
at=$(mark "$out"); cmd type 2
expect_rc 0 "type 2 with no instance running starts one and exits 0"
expect_appended "$out" "$at" "12 Main Street" "... and types snippet 2 into xterm"
app_pid=$(instance_pid)
if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    pids+=("$app_pid"); pass "the started instance keeps running"
else
    fail "the started instance keeps running"
fi

# --- The running instance: exact text into xterm, then into the Qt test form.
at=$(mark "$out"); cmd type 2
expect_rc 0 "type 2 exits 0"
expect_appended "$out" "$at" "12 Main Street" "type 2 types the exact text into xterm"

mkfifo "$work/form.in"
"$form" <"$work/form.in" >"$work/form.out" 2>/dev/null &
pids+=($!)
exec 5>"$work/form.in"
for _ in $(seq 100); do grep -q '"event":"ready"' "$work/form.out" && break; sleep 0.1; done
form_win=$(xdotool search --sync --name '^Keyloom test form$' | head -n1)
xdotool windowactivate --sync "$form_win" >/dev/null 2>&1
echo "focus first" >&5
sleep 0.3
[ "$(xdotool getactivewindow)" = "$form_win" ] && pass "the test form has the focus" \
    || fail "the test form has the focus"
cmd type 2
expect_rc 0 "type 2 into the test form exits 0"
form_first=
for _ in $(seq 30); do
    echo dump >&5
    sleep 0.2
    form_first=$(grep '"event":"contents"' "$work/form.out" | tail -n1 | sed -n 's/.*"first":"\([^"]*\)".*/\1/p')
    [ "$form_first" = "12 Main Street" ] && break
done
[ "$form_first" = "12 Main Street" ] && pass "type 2 types the exact text into the Qt form" \
    || fail "type 2 types the exact text into the Qt form (got '$form_first')"
echo "focus second" >&5
sleep 0.3
cmd paste --title Sign-off
expect_rc 0 "paste --title exits 0"
form_second=
for _ in $(seq 30); do
    echo dump >&5
    sleep 0.2
    form_second=$(grep '"event":"contents"' "$work/form.out" | tail -n1 | sed -n 's/.*"second":"\([^"]*\)".*/\1/p')
    [ "$form_second" = "kind regards" ] && break
done
[ "$form_second" = "kind regards" ] && pass "paste --title pastes the snippet with that title" \
    || fail "paste --title pastes the snippet with that title (got '$form_second')"
echo quit >&5
exec 5>&-
focus_terminal

# --- An unknown position is bad usage, and nothing is typed.
at=$(mark "$out"); cmd type 99
expect_rc 2 "type 99 with four snippets exits 2"
grep -q "no snippet at position 99" "$work/err" && pass "... and says why" || fail "... and says why ($(cat "$work/err"))"
cmd type --title "No such title"
expect_rc 2 "an unknown title exits 2"
sleep 1.5
[ "$(mark "$out")" = "$at" ] && pass "nothing is typed for an unknown snippet" \
    || fail "nothing is typed for an unknown snippet (got '$(tail -c +$((at + 1)) "$out")')"

# --- stop ends a long delivery, whose command exits 1; a new delivery replaces a running one.
long=$(printf 'x%.0s' $(seq 300))
printf '[{"title":"Long","text":"%s"}]' "$long" >"$work/long.json"
cmd import "$work/long.json"
expect_rc 0 "import of a long snippet exits 0"
at=$(mark "$out")
"$keyloom" type 5 2>/dev/null & first=$!
sleep 1.5
cmd stop
expect_rc 0 "stop exits 0"
wait $first; rc=$?
expect_rc 1 "the stopped delivery's command exits 1"
sleep 0.5
typed=$(tail -c +$((at + 1)) "$out")
[ -n "$typed" ] && [ ${#typed} -lt 300 ] && [ -z "${typed//x/}" ] \
    && pass "the stopped delivery typed a part of its text (${#typed} of 300)" \
    || fail "the stopped delivery typed a part of its text (got ${#typed} characters)"

at=$(mark "$out")
"$keyloom" type 5 2>/dev/null & first=$!
sleep 1.5
cmd type 1
expect_rc 0 "a delivery that replaces another exits 0"
wait $first; rc=$?
expect_rc 1 "the replaced delivery's command exits 1"
typed=$(tail -c +$((at + 1)) "$out")
[[ "$typed" =~ ^x+hello\ there$ ]] && pass "the replacing delivery types its whole text" \
    || fail "the replacing delivery types its whole text (got '$typed')"

# --- A malformed request gets an error reply; the app goes on answering.
reply=$(perl -MIO::Socket::UNIX -e '
    my $s = IO::Socket::UNIX->new(Peer => $ARGV[0]) or die "connect: $!";
    print $s "{\"version\":1,\"command\":\"type\",\"position\":\n"; my $r = <$s>; print $r;' \
    "$XDG_RUNTIME_DIR/keyloom.socket")
[[ "$reply" == *'"status":"error"'* ]] && pass "a malformed request gets an error reply" \
    || fail "a malformed request gets an error reply (got '$reply')"
reply=$(perl -MIO::Socket::UNIX -e '
    my $s = IO::Socket::UNIX->new(Peer => $ARGV[0]) or die "connect: $!";
    print $s "{\"version\":7,\"command\":\"quit\"}\n"; my $r = <$s>; print $r;' \
    "$XDG_RUNTIME_DIR/keyloom.socket")
[[ "$reply" == *'"status":"error"'*'version 7'* || "$reply" == *'version 7'*'"status":"error"'* ]] \
    && pass "a request of another protocol version gets an error reply" \
    || fail "a request of another protocol version gets an error reply (got '$reply')"
kill -0 "$app_pid" 2>/dev/null && pass "the app survives bad requests" || fail "the app survives bad requests"
at=$(mark "$out"); cmd type 4
expect_rc 0 "after bad requests type 4 exits 0"
expect_appended "$out" "$at" "555 0100" "after bad requests the app still types"

# --- A flood of idle connections (far more than are served at once), with the app short of file
# descriptors, leaves the socket in place. A sanitizer build keeps its descriptors: its vptr check
# needs two free ones and takes every call for a fault without them (the listener out of
# descriptors is tested there by tests/control, which allows for that).
soft=$(prlimit --pid "$app_pid" --nofile -o SOFT --noheadings | tr -d ' ')
ldd "$keyloom" 2>/dev/null | grep -q libubsan \
    || prlimit --pid "$app_pid" --nofile=$(($(ls "/proc/$app_pid/fd" | wc -l) + 10)):
held=$(perl -MIO::Socket::UNIX -e '
    my @held;
    for (1..1100) { my $c = IO::Socket::UNIX->new(Peer => $ARGV[0]) or last; push @held, $c; }
    print scalar(@held), "\n"; sleep 2;' "$XDG_RUNTIME_DIR/keyloom.socket" &
    sleep 1; [ -S "$XDG_RUNTIME_DIR/keyloom.socket" ] && echo socket >"$work/flood.socket"; wait)
[ "$held" = 1100 ] && pass "1100 idle connections are made" || fail "1100 idle connections are made (got '$held')"
[ -e "$work/flood.socket" ] && pass "the socket file stays during the flood" \
    || fail "the socket file stays during the flood"
prlimit --pid "$app_pid" --nofile="$soft":
sleep 0.5
at=$(mark "$out"); cmd type 4
expect_rc 0 "after the flood type 4 exits 0"
expect_appended "$out" "$at" "555 0100" "after the flood the app still types"

# --- Idle connections held open (KEYLOOM_E2E_FLOOD, 1100 by default; far more than are served
# at once) while a command comes: the idle ones give way, and the command is heard.
flood=${KEYLOOM_E2E_FLOOD:-1100}
(
    ulimit -n $((flood + 64)) 2>/dev/null || ulimit -n "$(ulimit -Hn)"
    exec perl -MIO::Socket::UNIX -e '
        my ($path, $n, $count) = @ARGV;
        my @held;
        for (1..$n) { my $c = IO::Socket::UNIX->new(Peer => $path) or last; push @held, $c; }
        open(my $o, ">", $count); print $o scalar(@held), "\n"; close $o;
        sleep 120;' "$XDG_RUNTIME_DIR/keyloom.socket" "$flood" "$work/held.count"
) &
holder=$!
pids+=($holder)
for _ in $(seq 600); do [ -s "$work/held.count" ] && break; sleep 0.1; done
[ "$(cat "$work/held.count" 2>/dev/null)" = "$flood" ] && pass "$flood idle connections are held open" \
    || fail "$flood idle connections are held open (got '$(cat "$work/held.count" 2>/dev/null)')"
at=$(mark "$out"); cmd type 4
expect_rc 0 "while they are held, type 4 exits 0"
expect_appended "$out" "$at" "555 0100" "... and types the exact text"
kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null
app_fds=$(ls "/proc/$app_pid/fd" | wc -l)
[ "$app_fds" -lt 200 ] && pass "the app holds few descriptors after the flood ($app_fds)" \
    || fail "the app holds few descriptors after the flood ($app_fds)"

# --- A window manager binding runs the command while its chord is still held.
"$binder" b "'$keyloom' type 3 2>'$work/bound.err'; echo \$? >'$work/bound.rc'" >"$work/binder.out" &
pids+=($!)
for _ in $(seq 50); do grep -q ready "$work/binder.out" && break; sleep 0.1; done
focus_terminal
at=$(mark "$out")
xdotool keydown super+b
held=no
for _ in $(seq 50); do grep -q pressed "$work/binder.out" && { held=yes; break; }; sleep 0.02; done
sleep 0.5 # time for the command to reach the app; a delivery that did not wait would type now
[ "$(mark "$out")" = "$at" ] && quiet=yes || quiet=no
xdotool keyup b keyup super
[ $held = yes ] && pass "the binding runs while Super+B is held" \
    || fail "the binding runs while Super+B is held"
[ $quiet = yes ] && pass "nothing is typed while the chord is held" \
    || fail "nothing is typed while the chord is held"
expect_appended "$out" "$at" "kind regards" "the bound command types the exact text after the chord is released"
for _ in $(seq 50); do [ -s "$work/bound.rc" ] && break; sleep 0.1; done
[ "$(cat "$work/bound.rc" 2>/dev/null)" = 0 ] && pass "the bound command exits 0" \
    || fail "the bound command exits 0 (got '$(cat "$work/bound.rc" 2>/dev/null)')"
[ "$(cat "$work/bound.err" 2>/dev/null)" = "keyloom: waiting until no key is held down" ] \
    && pass "the bound command says once why it waits" \
    || fail "the bound command says once why it waits (got '$(cat "$work/bound.err" 2>/dev/null)')"

# --- In the caller's language: a delivery waiting for a held Shift says so in German.
at=$(mark "$out")
xdotool keydown shift
LANGUAGE=de LANG=de_DE.UTF-8 timeout --foreground 60 "$keyloom" type 1 2>"$work/de.err" &
de=$!
sleep 1.2
[ "$(mark "$out")" = "$at" ] && pass "nothing is typed while Shift is held" \
    || fail "nothing is typed while Shift is held"
xdotool keyup shift
wait $de; rc=$?
expect_rc 0 "the waiting delivery exits 0 once Shift is up"
expect_appended "$out" "$at" "hello there" "... and types the exact text"
[ "$(cat "$work/de.err")" = "keyloom: warte, bis keine Taste mehr gedrückt ist" ] \
    && pass "it says why it waits in the caller's language" \
    || fail "it says why it waits in the caller's language (got '$(cat "$work/de.err")')"

# --- The picker open: the command says it waits for it; once it closes, the text goes into the
# terminal.
cmd pick
picker=
for _ in $(seq 50); do
    w=$(xdotool getwindowfocus 2>/dev/null)
    [ -n "$w" ] && [ "$w" != "$term_win" ] && [ "$(xdotool getwindowpid "$w" 2>/dev/null)" = "$app_pid" ] \
        && { picker=$w; break; }
    sleep 0.1
done
[ -n "$picker" ] && pass "setup: the picker is open" || fail "setup: the picker is open"
at=$(mark "$out")
timeout --foreground 60 "$keyloom" type 4 2>"$work/picker.err" &
typing=$!
sleep 1
[ "$(mark "$out")" = "$at" ] && pass "nothing is typed while the picker is open" \
    || fail "nothing is typed while the picker is open"
cmd pick
wait $typing; rc=$?
expect_rc 0 "a delivery waiting for the picker exits 0"
expect_appended "$out" "$at" "555 0100" "... and types the exact text once the picker is closed"
[ "$(cat "$work/picker.err")" = "keyloom: waiting for the Keyloom menu or the picker to close" ] \
    && pass "it says it waits for the picker" \
    || fail "it says it waits for the picker (got '$(cat "$work/picker.err")')"

# --- pick opens the picker, focused; a second pick closes it and the terminal has the keys again.
cmd pick
expect_rc 0 "pick exits 0"
picker=
for _ in $(seq 50); do
    w=$(xdotool getwindowfocus 2>/dev/null)
    [ -n "$w" ] && [ "$w" != "$term_win" ] && [ "$(xdotool getwindowpid "$w" 2>/dev/null)" = "$app_pid" ] \
        && { picker=$w; break; }
    sleep 0.1
done
[ -n "$picker" ] && pass "pick opens a focused picker" || fail "pick opens a focused picker"
cmd pick
expect_rc 0 "a second pick exits 0"
for _ in $(seq 30); do [ "$(xdotool getwindowfocus 2>/dev/null)" = "$term_win" ] && break; sleep 0.1; done
[ "$(xdotool getwindowfocus 2>/dev/null)" = "$term_win" ] && pass "a second pick closes it" \
    || fail "a second pick closes it"

# --- list --json round-trips through export and import, here and in a fresh list.
"$keyloom" list --json >"$work/before.json" 2>"$work/err"; rc=$?
expect_rc 0 "list --json exits 0"
grep -q '"title":"Long"' "$work/before.json" && pass "list --json holds the imported snippet" \
    || fail "list --json holds the imported snippet"
cmd export "$work/export.json"
expect_rc 0 "export FILE exits 0"
[ "$(stat -c %a "$work/export.json")" = 600 ] && pass "the export file is readable only by the user" \
    || fail "the export file is readable only by the user ($(stat -c %a "$work/export.json"))"
printf '[{"title":"ok","text":"fine"},{"title":"no text"}]' >"$work/bad.json"
cmd import "$work/bad.json"
expect_rc 2 "an invalid import file exits 2"
grep -q 'entry 2' "$work/err" && pass "... naming the bad entry" || fail "... naming the bad entry ($(cat "$work/err"))"

# --- A test launch runs beside the user's Keyloom: a lock and a socket of its own, no handover.
"$keyloom" -uiTesting >"$work/ui-testing.log" 2>&1 &
test_pid=$!
pids+=($test_pid)
test_socket="$XDG_RUNTIME_DIR/keyloom-uitesting-$test_pid.socket"
for _ in $(seq 100); do [ -S "$test_socket" ] && break; sleep 0.05; done
[ -S "$test_socket" ] && pass "a test launch listens on a socket of its own" \
    || fail "a test launch listens on a socket of its own ($(ls "$XDG_RUNTIME_DIR"))"
kill -0 "$test_pid" 2>/dev/null && pass "a test launch keeps running beside the user's Keyloom" \
    || fail "a test launch keeps running beside the user's Keyloom"
[ "$(instance_pid)" = "$app_pid" ] && pass "the user's Keyloom keeps its lock" \
    || fail "the user's Keyloom keeps its lock"
"$keyloom" list >"$work/list.txt" 2>"$work/err"; rc=$?
expect_rc 0 "list beside a test launch exits 0"
grep -q "Long" "$work/list.txt" && pass "... and lists the user's snippets" \
    || fail "... and lists the user's snippets ($(cat "$work/list.txt"))"
kill "$test_pid" 2>/dev/null
wait "$test_pid" 2>/dev/null
[ ! -e "$test_socket" ] && pass "the test launch removes its socket as it goes" \
    || fail "the test launch removes its socket as it goes"

cmd quit
expect_rc 0 "quit exits 0"
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "quit ends the app" || pass "quit ends the app"
cmd stop
expect_rc 1 "stop with no instance running exits 1"
grep -qx "keyloom: Keyloom is not running" "$work/err" && pass "... saying Keyloom is not running" \
    || fail "... saying Keyloom is not running ($(cat "$work/err"))"
"$keyloom" list --json >"$work/offline.json" 2>"$work/err"; rc=$?
expect_rc 0 "list --json with no instance running exits 0"
cmp -s "$work/before.json" "$work/offline.json" && pass "... and reads the same list from the file" \
    || fail "... and reads the same list from the file"

printf '{"snippets":{"$data":"%s"}}' "$(b64 '[]')" >"$XDG_CONFIG_HOME/keyloom/Keyloom.json"
start_keyloom "$keyloom"
cmd import "$work/export.json"
expect_rc 0 "import into an empty list exits 0"
"$keyloom" list --json >"$work/after.json" 2>"$work/err"
cmp -s "$work/before.json" "$work/after.json" && pass "list --json round-trips through export and import" \
    || fail "list --json round-trips through export and import ($(cat "$work/after.json"))"
cmd quit
wait "$app_pid" 2>/dev/null

# --- The preferences file never grows past what Keyloom reads back (64 MB): an import that
# would take it there is refused whole and says why; the file and the list stay as they were and
# no storage problem is shown; a small import is saved, and the next start reads the file.
prefs_file="$XDG_CONFIG_HOME/keyloom/Keyloom.json"
python3 - "$prefs_file" "$work/big.json" <<'PY'
import base64, json, sys, uuid
limit = 64 * 1024 * 1024
# One stored snippet of plain text: the file 1 MB short of the limit.
stored = [{"id": str(uuid.uuid4()).upper(), "title": "Big", "text": "x" * ((limit - 2**20) * 3 // 4)}]
data = base64.b64encode(json.dumps(stored).encode()).decode()
open(sys.argv[1], "w").write('{"snippets":{"$data":"%s"}}' % data)
# 1.5 MB of text to import: 2 MB more in the file.
json.dump([{"title": "Too much %d" % i, "text": "y" * 500000} for i in range(3)], open(sys.argv[2], "w"))
PY
cp "$prefs_file" "$work/stored.json"
start_keyloom "$keyloom"
for _ in $(seq 600); do "$keyloom" stop 2>/dev/null && break; sleep 0.05; done
cmd import "$work/big.json"
expect_rc 2 "an import the library has no room for exits 2"
grep -q "not added: the library would be larger than 64 MB" "$work/err" \
    && pass "... saying the library would be too large" \
    || fail "... saying the library would be too large ($(cat "$work/err"))"
cmp -s "$prefs_file" "$work/stored.json" && pass "... the file stays as it was" \
    || fail "... the file stays as it was"
"$keyloom" list >"$work/list.txt" 2>"$work/err"
! grep -q "Too much" "$work/list.txt" && [ "$(grep -c "Big" "$work/list.txt")" = 1 ] \
    && pass "... nothing is added" || fail "... nothing is added"
! grep -q "^keyloom: " "$work/keyloom.log" && pass "... no storage problem is shown" \
    || fail "... no storage problem is shown ($(grep "^keyloom: " "$work/keyloom.log"))"
printf '[{"title":"Small","text":"fits"}]' >"$work/small.json"
cmd import "$work/small.json"
expect_rc 0 "an import that fits is saved beside the large snippet"
cmd quit
wait "$app_pid" 2>/dev/null
"$keyloom" list >"$work/list.txt" 2>"$work/err"; rc=$?
[ "$rc" = 0 ] && grep -q "Small" "$work/list.txt" && grep -q "Big" "$work/list.txt" \
    && pass "... and the file is read back" \
    || fail "... and the file is read back (exit $rc: $(cat "$work/err"))"

# --- Killed right after import answered, the app has lost nothing: the file on disk holds every
# imported snippet. KEYLOOM_E2E_REPEAT kills (3 by default); KEYLOOM_E2E_IMPORT_STORE snippets
# in the list before (the four by default), KEYLOOM_E2E_IMPORT_ENTRIES per import (50).
kills=${KEYLOOM_E2E_REPEAT:-3}
entries=${KEYLOOM_E2E_IMPORT_ENTRIES:-50}
if [ -n "${KEYLOOM_E2E_IMPORT_STORE:-}" ]; then
    python3 - "$XDG_CONFIG_HOME/keyloom/Keyloom.json" "$KEYLOOM_E2E_IMPORT_STORE" <<'PY'
import base64, json, sys, uuid
snippets = [{"id": str(uuid.uuid4()).upper(), "title": "Stored %d" % i,
             "text": ("stored text %d " % i) * 6} for i in range(int(sys.argv[2]))]
data = base64.b64encode(json.dumps(snippets).encode()).decode()
open(sys.argv[1], "w").write('{"snippets":{"$data":"%s"}}' % data)
PY
else
    write_four_snippets
fi
answered=0; lost=0
for i in $(seq "$kills"); do
    start_keyloom "$keyloom"
    for _ in $(seq 600); do "$keyloom" stop 2>/dev/null && break; sleep 0.05; done
    python3 -c 'import json, sys
print(json.dumps([{"title": "kill %s %d" % (sys.argv[1], j), "text": "t%d" % j}
                  for j in range(int(sys.argv[2]))]))' "$i" "$entries" >"$work/kill.json"
    if "$keyloom" import "$work/kill.json" >/dev/null 2>"$work/err"; then
        kill -9 "$app_pid"
        answered=$((answered + 1))
        wait "$app_pid" 2>/dev/null
        got=$("$keyloom" list 2>/dev/null | grep -c "	kill $i ")
        [ "$got" = "$entries" ] || { lost=$((lost + 1)); echo "kill $i: $got of $entries on disk"; }
    else
        echo "import $i: $(cat "$work/err")"
        kill -9 "$app_pid"; wait "$app_pid" 2>/dev/null
    fi
done
[ "$answered" = "$kills" ] && pass "$kills imports answered" || fail "$kills imports answered (got $answered)"
[ "$lost" = 0 ] && pass "$answered kills right after the import's answer: 0 lost" \
    || fail "$answered kills right after the import's answer: $lost lost"

finish
