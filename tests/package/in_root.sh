#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# Runs inside the fresh Debian root (package_test.sh): installs the package with apt, then checks
# the installed keyloom: --version, its files, and that it starts to its tray under Xvfb and
# types a snippet into xterm when its hot key is pressed.
# Usage: in_root.sh VERSION
set -uo pipefail
version=$1
dir=/tmp/keyloom-test
cd "$dir" || exit 1
failed=0
pids=()

pass() { echo "PASS: $1"; }
fail() { echo "FAIL: $1"; failed=1; }
stop_all() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
}
trap stop_all EXIT

# --- Install: apt resolves the package's dependencies from the archive.
install() { apt-get install -y --no-install-recommends ./keyloom_*.deb >apt.log 2>&1; }
if ! install; then
    # The root's package lists are as old as the cached root; refresh them once and retry.
    apt-get update >>apt.log 2>&1
    install
fi
if [ "$(dpkg-query -W -f='${Status} ${Version}' keyloom 2>/dev/null)" = "install ok installed $version" ]; then
    pass "apt installs keyloom $version with its dependencies"
else
    tail -n 30 apt.log
    fail "apt installs keyloom $version with its dependencies"
    exit 1
fi

out=$(keyloom --version 2>&1)
grep -qF "$version" <<<"$out" && pass "keyloom --version says $version" \
    || fail "keyloom --version says $version (it said: $out)"

missing=
for f in /usr/share/applications/keyloom.desktop /usr/share/metainfo/io.github.keyloom.Keyloom.metainfo.xml \
    /usr/share/icons/hicolor/48x48/apps/keyloom.png /usr/share/icons/hicolor/scalable/apps/keyloom.svg \
    /usr/share/man/man1/keyloom.1.gz /usr/share/keyloom/translations/keyloom_de.qm \
    /usr/share/keyloom/translations/keyloom_ru.qm /usr/share/doc/keyloom/copyright; do
    [ -s "$f" ] || missing="$missing $f"
done
[ -z "$missing" ] && pass "desktop entry, metainfo, icons, manual page and translations installed" \
    || fail "installed files missing:$missing"

# --- A desktop: Xvfb, jwm with a tray, an xterm that writes what it receives to a file.
mkdir -m 700 -p run config/keyloom
export XDG_RUNTIME_DIR=$dir/run XDG_CONFIG_HOME=$dir/config HOME=$dir
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>display 2>xvfb.log &
pids+=($!)
for _ in $(seq 100); do [ -s display ] && break; sleep 0.1; done
[ -s display ] || { cat xvfb.log; fail "Xvfb starts"; exit 1; }
export DISPLAY=":$(head -n1 display)"
jwm -f jwmrc >jwm.log 2>&1 &
wm=$!
pids+=($wm)
# jwm is ready once it names itself on the root window (EWMH); only then can it hand out the
# focus and host a tray icon.
wm_ready=
for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && { wm_ready=1; break; }
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
done
[ -n "$wm_ready" ] || { cat jwm.log; fail "jwm starts"; exit 1; }

: >typed
xterm -T receiver -geometry 80x10+100+100 -e sh -c "stty -icanon -echo; exec cat > $dir/typed" &
pids+=($!)
term=$(timeout 20 xdotool search --sync --name '^receiver$' | head -n1)
[ -n "$term" ] || { fail "xterm opens"; exit 1; }

# One snippet in the user's preferences: the list is JSON, kept as base64 data.
snippet="typed by the installed package"
list="[{\"id\":\"0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0\",\"title\":\"Package\",\"text\":\"$snippet\"}]"
printf '{"snippets":{"$data":"%s"}}' "$(printf '%s' "$list" | base64 -w0)" >config/keyloom/Keyloom.json

# The hot keys' debug lines tell when the chords are grabbed.
QT_LOGGING_RULES="keyloom.hotkeys.debug=true" keyloom >keyloom.log 2>&1 &
app=$!
pids+=($app)
# The tray icon is keyloom's window titled after the app, embedded in jwm's tray.
tray=
for _ in $(seq 100); do
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Keyloom" ] && tray=$w
    done
    [ -n "$tray" ] && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
if [ -n "$tray" ]; then
    pass "keyloom starts to its tray"
else
    cat keyloom.log
    fail "keyloom starts to its tray"
    exit 1
fi
# The hot keys are grabbed once the event loop runs (Ctrl+Alt+Space and Ctrl+Alt+1…9).
for _ in $(seq 100); do
    [ "$(grep -c 'hot key registered' keyloom.log)" -ge 10 ] && break
    sleep 0.1
done
[ "$(grep -c 'hot key registered' keyloom.log)" -ge 10 ] || { cat keyloom.log; fail "keyloom grabs its hot keys"; }

# The window manager may still be taking xterm in (reparenting, mapping): ask again until the
# focus is there.
focused=
for _ in $(seq 50); do
    xdotool windowactivate --sync "$term" >/dev/null 2>&1 || xdotool windowfocus "$term" >/dev/null 2>&1
    focused=$(xdotool getactivewindow 2>/dev/null)
    [ "$focused" = "$term" ] && break
    sleep 0.2
done
if [ "$focused" != "$term" ]; then
    echo "--- jwm.log"; cat jwm.log; echo "--- keyloom.log"; cat keyloom.log
    fail "xterm has the focus before the hot key (active: '$focused', input focus: $(xdotool getwindowfocus 2>&1))"
fi
xdotool key ctrl+alt+1
for _ in $(seq 100); do
    [ "$(cat typed)" = "$snippet" ] && break
    sleep 0.1
done
[ "$(cat typed)" = "$snippet" ] && pass "Ctrl+Alt+1 types the snippet into xterm" \
    || { cat keyloom.log; fail "Ctrl+Alt+1 types the snippet into xterm (got '$(cat typed)')"; }

exit $failed
