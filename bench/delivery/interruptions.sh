#!/usr/bin/env bash
# Figures for deliveries that the user interrupts, with the real keyloom executable into xterm:
# N deliveries each interrupted by a held Ctrl+Alt chord, by opening the tray menu, and by
# SIGTERM (Caps Lock on), then N pastes with an image on the clipboard into xterm and a VTE
# terminal. Prints one line of counts per scenario (targets: 0 of each).
# Usage: tests/e2e/xsession.sh bash bench/delivery/interruptions.sh build/src/app/keyloom [N]
set -uo pipefail
keyloom=$1
runs=${2:-100}
source "$(dirname "$0")/../../tests/e2e/lib.sh"
[ -n "${KEYLOOM_BENCH_BUSY:-}" ] && for _ in $(seq "$(nproc)"); do (while :; do :; done) & pids+=($!); done

text="alpha bravo charlie delta echo"
off="abc $(printf '\u20ac\u00a7 \u0103\u0219 \u00e9') end"
config() {
    mkdir -p "$XDG_CONFIG_HOME/keyloom"
    local json
    json=$(printf '[{"id":"11111111-1111-4111-8111-111111111111","title":"T","text":"%s"},
 {"id":"33333333-3333-4333-8333-333333333333","title":"Off","text":"%s"}]' "$text" "$off")
    printf '{"snippets":{"$data":"%s"},"typingSpeed":30,"humanize":false,"typingMode":"%s"}' \
        "$(b64 "$json")" "$1" >"$XDG_CONFIG_HOME/keyloom/Keyloom.json"
}
strays() { tail -c +$(($2 + 1)) "$1" | LC_ALL=C tr -d '[:print:]\n' | wc -c; }
appended() { tail -c +$(($2 + 1)) "$1"; }
grow() { for _ in $(seq 100); do [ "$(mark "$1")" -gt "$2" ] && return; sleep 0.02; done; }
# Until FILE holds WANT after MARK, or it stops growing for 1 s.
settle_on() {
    local last=-1
    for _ in $(seq 30); do
        [ "$(appended "$1" "$2")" = "$3" ] && return
        [ "$(mark "$1")" = "$last" ] && return
        last=$(mark "$1"); sleep 1
    done
}

config type
out="$work/typed"
start_terminal "$out" benchterm
start_keyloom "$keyloom"; focus_terminal

# Held Ctrl+Alt.
bad=0; stray=0
for _ in $(seq "$runs"); do
    at=$(mark "$out"); xdotool key ctrl+alt+1; grow "$out" "$at"; sleep 0.15
    xdotool keydown Control_L Alt_L; sleep 0.4; xdotool keyup Alt_L Control_L
    settle_on "$out" "$at" "$text"
    stray=$((stray + $(strays "$out" "$at")))
    [ "$(appended "$out" "$at")" = "$text" ] || bad=$((bad + 1))
done
echo "held Ctrl+Alt: $runs deliveries, stray control characters $stray, deliveries not exact $bad"

# Tray menu opened mid-delivery, closed with Escape.
for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Keyloom" ] && { tray=$w; break; }
done
eval "$(xdotool getwindowgeometry --shell "$tray")"
bad=0; stray=0; activations=0
for _ in $(seq "$runs"); do
    at=$(mark "$out"); xdotool key ctrl+alt+1; grow "$out" "$at"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3; sleep 0.3
    xdotool mousemove_relative 20 -20; sleep 0.2; xdotool key Escape; sleep 0.2
    focus_terminal
    settle_on "$out" "$at" "$text"
    if ! kill -0 "$app_pid" 2>/dev/null; then
        activations=$((activations + 1)); start_keyloom "$keyloom"; focus_terminal
    fi
    stray=$((stray + $(strays "$out" "$at")))
    [ "$(appended "$out" "$at")" = "$text" ] || bad=$((bad + 1))
done
echo "tray menu: $runs deliveries, menu activations (quit) $activations, stray control characters $stray, deliveries not exact $bad"
stop_keyloom

# SIGTERM mid-delivery with Caps Lock on.
xdotool key Caps_Lock
xmodmap -pke >"$work/keymap"
caps=0; keymaps=0
for _ in $(seq "$runs"); do
    start_keyloom "$keyloom"; focus_terminal
    at=$(mark "$out"); xdotool key ctrl+alt+2; grow "$out" "$at"; sleep 0.1
    kill -TERM "$app_pid"; wait "$app_pid" 2>/dev/null
    xset q | grep -q 'Caps Lock: *on' || { caps=$((caps + 1)); xdotool key Caps_Lock; }
    xmodmap -pke | cmp -s - "$work/keymap" || keymaps=$((keymaps + 1))
done
xdotool key Caps_Lock
echo "SIGTERM: $runs deliveries, Caps Lock not restored $caps, keymaps not restored $keymaps"

# Pastes with an image on the clipboard.
config paste
printf '\x89PNG\r\n\x1a\n-image-%s' "$RANDOM" >"$work/image.png"
xclip -selection clipboard -t image/png -i "$work/image.png"
start_keyloom "$keyloom"
vte="$work/vte"; : >"$vte"
sakura -t benchvte -e "sh -c \"stty -icanon -echo; exec cat > '$vte'\"" >/dev/null 2>&1 &
pids+=($!)
vte_win=$(xdotool search --sync --name '^benchvte$' | head -n1); sleep 1
for target in xterm vte; do
    file=$out; win=$term_win
    [ $target = vte ] && { file=$vte; win=$vte_win; }
    bad=0; lost=0
    for _ in $(seq "$runs"); do
        xdotool windowactivate --sync "$win" >/dev/null 2>&1; sleep 0.2
        at=$(mark "$file"); xdotool key ctrl+alt+1
        settle_on "$file" "$at" "$text"
        [ "$(appended "$file" "$at")" = "$text" ] || bad=$((bad + 1))
        for _ in $(seq 40); do
            xclip -selection clipboard -o -t image/png 2>/dev/null | cmp -s - "$work/image.png" && break
            sleep 0.1
        done
        xclip -selection clipboard -o -t image/png 2>/dev/null | cmp -s - "$work/image.png" \
            || { lost=$((lost + 1)); xclip -selection clipboard -t image/png -i "$work/image.png"; }
    done
    echo "paste into $target: $runs pastes, not exact $bad, image lost $lost"
done
stop_keyloom
