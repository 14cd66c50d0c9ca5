#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# keyloom in a headless GNOME Shell 48 session (run inside muttersession.sh --shell), the desktop
# itself with its portals, where the GlobalShortcuts portal exists: Keyloom names itself to the
# portal by its desktop file and asks for its shortcuts, then for the keyboard. GNOME binds
# shortcuts only for a program whose desktop file name is an application ID with a dot
# (GNOME Settings discards "keyloom"), so no shortcut dialog comes and Ctrl+Alt+1 types nothing;
# the consent dialog follows at once and is granted from the keyboard; ASCII and mixed-script
# snippets arrive exactly; nothing stays pressed; a second start asks nothing. Skipped (77) where
# the portal offers no GlobalShortcuts (GNOME 47 and older).
# Usage: shell_gnome_test.sh GTK_RECEIVER HANDS
set -uo pipefail
here=$(dirname "$(readlink -f "$0")")
gtk_receiver=$1
hands_script=$2
source "$here/../lib.sh"
source "$here/hands_lib.sh"
keyloom=$KEYLOOM

version=$(dbus-send --session --print-reply --dest=org.freedesktop.portal.Desktop \
    /org/freedesktop/portal/desktop org.freedesktop.DBus.Properties.Get \
    string:org.freedesktop.portal.GlobalShortcuts string:version 2>/dev/null | awk '/uint32/ {print $3}')
if [ -z "$version" ]; then
    echo "SKIP: this GNOME's portal offers no GlobalShortcuts"
    exit 77
fi
echo "GNOME e2e: $(gnome-shell --version), GlobalShortcuts portal version $version"

mixed=$'Latin-1: café naïve Ñandú ÆØÅ ß\nCyrillic: Съешь же ещё\tGreek: Ωμέγα\nEmoji: 👍🏽 ❤️ end'
mkdir -p "$XDG_CONFIG_HOME/keyloom"
MIXED="$mixed" python3 - "$XDG_CONFIG_HOME/keyloom/Keyloom.json" <<'PY'
import base64, json, os, sys
texts = [("Greeting", "hello there"), ("Mixed", os.environ["MIXED"])]
snippets = [{"id": "%08d-1111-4111-8111-111111111111" % (i + 1), "title": t, "text": x}
            for i, (t, x) in enumerate(texts)]
data = base64.b64encode(json.dumps(snippets, ensure_ascii=False).encode()).decode()
json.dump({"snippets": {"$data": data}, "typingMode": "type", "typingSpeed": 120,
           "humanize": False}, open(sys.argv[1], "w"))
PY
# The desktop file, as a package installs it (its Exec must be a program there is): the portal
# names Keyloom by it.
mkdir -p "$XDG_DATA_HOME/applications"
sed "s|^Exec=.*|Exec=$keyloom|" "$here/../../../data/keyloom.desktop" \
    >"$XDG_DATA_HOME/applications/keyloom.desktop"

start_hands "$hands_script"

out="$work/gtk.txt"
focused() { [ -e "$out.focused" ]; }
wait_focus() { for _ in $(seq "${1:-100}"); do focused && return 0; sleep 0.05; done; return 1; }
wait_unfocus() { for _ in $(seq "${1:-100}"); do focused || return 0; sleep 0.05; done; return 1; }
# Waits up to ~10 s for the receiver to hold EXPECTED; sets $wrong to the characters wrong or lost.
settle() {
    wrong=0
    for _ in $(seq 100); do [ "$(cat "$out")" = "$1" ] && return 0; sleep 0.1; done
    wrong=$(EXPECTED="$1" python3 -c '
import difflib, os, sys
want, got = os.environ["EXPECTED"], open(sys.argv[1], encoding="utf-8").read()
same = sum(b.size for b in difflib.SequenceMatcher(None, want, got).get_matching_blocks())
print(max(len(want), len(got)) - same)' "$out")
    echo "  (wanted $(printf '%q' "$1"), got $(printf '%q' "$(cat "$out")"))"
    return 1
}
start_keyloom() {
    KEYLOOM_STARTED_FOR_COMMAND=1 QT_QPA_PLATFORM=wayland "$keyloom" >>"$work/keyloom.log" 2>&1 &
    app_pid=$!
    pids+=($app_pid)
    for _ in $(seq 200); do "$keyloom" list >/dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
}

GDK_BACKEND=wayland python3 "$gtk_receiver" "$out" >"$work/gtk.log" 2>&1 &
pids+=($!)
wait_focus 300 && pass "GTK receiver has the keyboard" || { fail "GTK receiver has the keyboard"; finish; exit; }

# The consent dialog comes at once: the shortcuts GNOME declined hold nothing up.
start_keyloom && pass "keyloom runs" || fail "keyloom runs"
asked=$(date +%s)
wait_unfocus 300 && pass "the consent dialog shows after GNOME's answer about the shortcuts ($(($(date +%s) - asked)) s)" \
    || fail "the consent dialog shows after GNOME's answer about the shortcuts"
sleep 2
hands keys alt+i alt+s
wait_focus 200 && pass "the consent is granted from the keyboard" || fail "the consent is granted from the keyboard"
sleep 1

before=$(cat "$out")
"$keyloom" type 1
settle "${before}hello there" && pass "typing under GNOME Shell" || fail "typing under GNOME Shell"
before=$(cat "$out")
"$keyloom" type 2
settle "${before}${mixed}" && pass "mixed scripts typed and pasted under GNOME Shell" \
    || fail "mixed scripts typed and pasted under GNOME Shell"

# GNOME bound none of Keyloom's shortcuts: Ctrl+Alt+1 reaches the window as a chord and types
# nothing (Keyloom's settings tell the user to bind "keyloom deliver N" as custom shortcuts).
before=$(cat "$out")
hands keys ctrl+alt+1
sleep 2
[ "$(cat "$out")" = "$before" ] && pass "Ctrl+Alt+1 is not Keyloom's: GNOME bound no shortcut for \"keyloom\"" \
    || fail "Ctrl+Alt+1 is not Keyloom's: GNOME bound no shortcut for \"keyloom\" (got $(tail -c 20 "$out"))"

before=$(cat "$out")
hands keys x
settle "${before}x" && pass "nothing left pressed" \
    || fail "nothing left pressed (the user's x arrived as '$(tail -c 5 "$out")')"

# A second start: the restore token keeps the grant, nothing asks.
"$keyloom" quit
wait "$app_pid" 2>/dev/null
start_keyloom || fail "keyloom runs again"
wait_unfocus 100 && fail "the second start asks nothing" || pass "the second start asks nothing"
before=$(cat "$out")
"$keyloom" type 1
settle "${before}hello there" && pass "the second start types at once" || fail "the second start types at once"
"$keyloom" quit
wait "$app_pid" 2>/dev/null
finish
