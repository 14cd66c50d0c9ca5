#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# Figures for deliveries that the user interrupts, with the real keyloom executable into xterm:
# N deliveries each interrupted by a held Ctrl+Alt chord, by opening the tray menu, and by
# SIGTERM (Caps Lock on), then N pastes with an image on the clipboard into xterm and a VTE
# terminal. Prints one line of counts per scenario (targets: 0 of each).
# Usage: tests/e2e/xsession.sh bash bench/delivery/interruptions.sh build/src/app/keyloom [N]
# KEYLOOM_BENCH_BUSY=1 runs one busy loop per core throughout; KEYLOOM_BENCH_ONLY="held menu
# sigterm paste" picks scenarios (all by default). Deliveries that are not exact are printed.
set -uo pipefail
keyloom=$1
runs=${2:-100}
only=${KEYLOOM_BENCH_ONLY:-held menu sigterm paste}
want() { case " $only " in *" $1 "*) return 0 ;; esac; return 1; }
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
# Until FILE holds WANT after MARK, or it stops growing for 3 s (a paused delivery may resume).
settle_on() {
    local last=-1 still=0
    for _ in $(seq 40); do
        [ "$(appended "$1" "$2")" = "$3" ] && return
        if [ "$(mark "$1")" = "$last" ]; then
            still=$((still + 1)); [ "$still" -ge 3 ] && return
        else
            still=0
        fi
        last=$(mark "$1"); sleep 1
    done
}

# Characters of WANT missing from GOT (a delivery that types too little); 0 when GOT is longer.
lost_in() { local n=$(( ${#2} - ${#1} )); [ "$n" -gt 0 ] && echo "$n" || echo 0; }
report_bad() { printf '  not exact: %q\n' "$1"; }

config type
out="$work/typed"
start_terminal "$out" benchterm
start_keyloom "$keyloom"; focus_terminal
# KEYLOOM_BENCH_TRACE=1: the key events the terminal receives, shown with a delivery that is
# not exact.
trace="$work/keys"; : >"$trace"
if [ -n "${KEYLOOM_BENCH_TRACE:-}" ]; then
    xev -id "$term_win" -event keyboard >"$trace" 2>&1 &
    pids+=($!)
fi
lines() { wc -l <"$1"; }
show_trace() {
    [ -n "${KEYLOOM_BENCH_TRACE:-}" ] || return 0
    tail -n +$(($1 + 1)) "$trace" | awk '
        /^Key(Press|Release)/ { type = $1 }
        /time [0-9]+/ && type { match($0, /time [0-9]+/); time = substr($0, RSTART + 5, RLENGTH - 5) }
        /state 0x/ && type { match($0, /state 0x[0-9a-f]+/); state = substr($0, RSTART + 6, RLENGTH - 6)
                             match($0, /keysym 0x[0-9a-f]+, [^)]*/); sym = substr($0, RSTART, RLENGTH)
                             sub(/keysym 0x[0-9a-f]+, /, "", sym)
                             printf "  %s %s state %s %s\n", type, time, state, sym; type = "" }' | head -80
    echo "  keyloom log:"; tail -n +$(($2 + 1)) "$work/keyloom.log" | head -40
}

# Held Ctrl+Alt.
if want held; then
    bad=0; stray=0; lost=0
    for _ in $(seq "$runs"); do
        tl=$(lines "$trace"); ll=$(lines "$work/keyloom.log")
        at=$(mark "$out"); xdotool key ctrl+alt+1; grow "$out" "$at"; sleep 0.15
        xdotool keydown Control_L Alt_L; sleep 0.4; xdotool keyup Alt_L Control_L
        settle_on "$out" "$at" "$text"
        got=$(appended "$out" "$at")
        stray=$((stray + $(strays "$out" "$at")))
        if [ "$got" != "$text" ]; then
            bad=$((bad + 1)); lost=$((lost + $(lost_in "$got" "$text"))); report_bad "$got"
            show_trace "$tl" "$ll"
        fi
    done
    echo "held Ctrl+Alt: $runs deliveries, stray control characters $stray, deliveries not exact $bad, characters lost $lost"
fi

# Tray menu opened mid-delivery, closed with Escape.
if want menu; then
    for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Keyloom" ] && { tray=$w; break; }
    done
    eval "$(xdotool getwindowgeometry --shell "$tray")"
    bad=0; stray=0; activations=0; lost=0
    for _ in $(seq "$runs"); do
        at=$(mark "$out"); xdotool key ctrl+alt+1; grow "$out" "$at"
        xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3; sleep 0.3
        xdotool mousemove_relative 20 -20; sleep 0.2; xdotool key Escape; sleep 0.2
        focus_terminal
        settle_on "$out" "$at" "$text"
        if ! kill -0 "$app_pid" 2>/dev/null; then
            activations=$((activations + 1)); start_keyloom "$keyloom"; focus_terminal
        fi
        got=$(appended "$out" "$at")
        stray=$((stray + $(strays "$out" "$at")))
        if [ "$got" != "$text" ]; then
            bad=$((bad + 1)); lost=$((lost + $(lost_in "$got" "$text"))); report_bad "$got"
        fi
    done
    echo "tray menu: $runs deliveries, menu activations (quit) $activations, stray control characters $stray, deliveries not exact $bad, characters lost $lost"
fi
stop_keyloom

# SIGTERM mid-delivery with Caps Lock on.
if want sigterm; then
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
fi

# Pastes with an image on the clipboard.
if want paste; then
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
            got=$(appended "$file" "$at")
            [ "$got" = "$text" ] || { bad=$((bad + 1)); report_bad "$got"; }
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
fi
[ -n "${KEYLOOM_BENCH_LOG:-}" ] && cp "$work/keyloom.log" "$KEYLOOM_BENCH_LOG"
exit 0
