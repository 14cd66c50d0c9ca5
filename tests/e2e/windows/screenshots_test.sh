#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# Screenshots of the real keyloom executable's windows (Snippets, also at its minimum size,
# Settings, the picker, the tray menu) in each language, theme and scale, for a person to look
# at; checks that each window fits the screen and that no minimum size is larger than a
# 1280x720 screen. Themes: "light" and "dark" are qt6ct's default and "darker" palettes with the
# Adwaita icon theme; "bundled" runs add a theme without those icons (the bundled ones show).
# Runs inside tests/e2e/xsession.sh (a 1280x800 screen).
# Usage: screenshots_test.sh KEYLOOM OUT-FOLDER [RUN...]   RUN: LANG-THEME-SCALE, e.g. de-dark-2;
# without runs (or with KEYLOOM_SCREENSHOTS=all) every one.
set -uo pipefail
keyloom=$1
outdir=$2
shift 2
here=$(dirname "$0")
source "$here/../lib.sh"

runs=("$@")
# KEYLOOM_SCREENSHOTS=all: every language, theme and scale, whatever the arguments say.
[ "${KEYLOOM_SCREENSHOTS:-}" = all ] && runs=()
if [ ${#runs[@]} -eq 0 ]; then
    for lang in en de ru; do
        for theme in light dark; do
            for scale in 1 1.5 2; do runs+=("$lang-$theme-$scale"); done
        done
    done
    runs+=(en-lightbundled-1 en-darkbundled-2)
fi
mkdir -p "$outdir"
rm -f "$outdir"/*.png

screen_w=1280 screen_h=800
# The largest minimum size a window may have: a 1280x720 screen less a panel (28 px) and a
# title bar (22 px), in device pixels.
max_min_w=1280 max_min_h=670

visible() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | sort; }
# Runs COMMAND...; prints the id of the first window of keyloom that shows because of it.
new_window() {
    local before after w
    before=$(visible)
    "$@" >/dev/null 2>&1
    for _ in $(seq 50); do
        after=$(visible)
        w=$(comm -13 <(echo "$before") <(echo "$after") | head -n1)
        [ -n "$w" ] && { sleep 0.6; echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}
# Saves window W as NAME.png; checks it fits the screen. With THEME, checks that the window
# shows it (a dark theme is dark on the whole), so the theme's setup took effect.
shoot() {
    local w=$1 name=$2 theme=${3:-} size brightness
    if read -r size brightness < <(/usr/bin/python3 "$here/capture.py" "$w" "$outdir/$name.png" 2>&1) \
        && [ -n "${brightness:-}" ]; then
        case $theme in
        dark*) awk "BEGIN{exit !($brightness < 0.4)}" && pass "$name is dark ($brightness)" \
            || fail "$name is dark ($brightness): the dark theme did not take" ;;
        light*) awk "BEGIN{exit !($brightness > 0.6)}" && pass "$name is light ($brightness)" \
            || fail "$name is light ($brightness)" ;;
        esac
        eval "$(xdotool getwindowgeometry --shell "$w")"
        if [ "$WIDTH" -le $screen_w ] && [ "$HEIGHT" -le $screen_h ] && [ "$X" -ge 0 ] && [ "$Y" -ge 0 ]; then
            pass "$name fits the screen (${WIDTH}x${HEIGHT} at $X,$Y)"
        else
            fail "$name fits the screen (${WIDTH}x${HEIGHT} at $X,$Y)"
        fi
    else
        fail "$name captured (${size:-nothing})"
    fi
}
# Checks that window W's minimum size (from its size hints) fits a small screen.
min_fits() {
    local w=$1 name=$2 hints mw mh
    hints=$(xprop -id "$w" WM_NORMAL_HINTS 2>/dev/null)
    read -r mw mh < <(sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p' <<<"$hints")
    if [ -z "${mw:-}" ]; then
        fail "$name has a minimum size"
    elif [ "$mw" -le $max_min_w ] && [ "$mh" -le $max_min_h ]; then
        pass "$name's minimum size ${mw}x${mh} fits 1280x720"
    else
        fail "$name's minimum size ${mw}x${mh} fits 1280x720"
    fi
}

one_run() {
    local run=$1 lang theme scale locale
    IFS=- read -r lang theme scale <<<"$run"
    case $lang in de) locale=de_DE.UTF-8 ;; ru) locale=ru_RU.UTF-8 ;; *) locale=en_US.UTF-8 ;; esac
    export XDG_CONFIG_HOME="$work/config-$run"
    mkdir -p "$XDG_CONFIG_HOME/qt6ct"
    write_four_snippets
    local palette=false scheme=/usr/share/qt6ct/colors/airy.conf icons=Adwaita
    case $theme in dark*) palette=true scheme=/usr/share/qt6ct/colors/darker.conf ;; esac
    case $theme in *bundled) icons=hicolor ;; esac
    printf '[Appearance]\ncustom_palette=%s\ncolor_scheme_path=%s\nicon_theme=%s\nstyle=Fusion\n' \
        "$palette" "$scheme" "$icons" >"$XDG_CONFIG_HOME/qt6ct/qt6ct.conf"
    export LANG=$locale LC_ALL= LANGUAGE=$lang QT_SCALE_FACTOR=$scale QT_QPA_PLATFORMTHEME=qt6ct
    local tag="$lang-$theme-${scale}x"

    start_keyloom "$keyloom"
    local w
    if w=$(new_window "$keyloom"); then
        xdotool key Down # the first snippet: the editor shows
        sleep 0.3
        shoot "$w" "$tag-manager" "$theme"
        min_fits "$w" "$tag-manager"
        xdotool key Delete # the undo bar
        sleep 0.4
        /usr/bin/python3 "$here/capture.py" "$w" "$outdir/$tag-manager-undo.png" >/dev/null
        xdotool key ctrl+z
        xdotool windowsize "$w" 1 1 # the window manager stops it at its minimum size
        sleep 0.6
        /usr/bin/python3 "$here/capture.py" "$w" "$outdir/$tag-manager-minimum.png" >/dev/null
    else
        fail "$tag: Snippets opens"
    fi
    if w=$(new_window "$keyloom" settings); then
        shoot "$w" "$tag-settings"
        min_fits "$w" "$tag-settings"
    else
        fail "$tag: Settings opens"
    fi
    if w=$(new_window "$keyloom" pick); then
        xdotool type --delay 20 "e"
        sleep 0.3
        shoot "$w" "$tag-picker"
        xdotool key Escape
    else
        fail "$tag: the picker opens"
    fi
    # The tray menu, from a click on the tray icon (keyloom's window named after it).
    local tray=
    for t in $(visible); do
        [ "$(xdotool getwindowname "$t" 2>/dev/null)" = "Keyloom" ] || continue
        eval "$(xdotool getwindowgeometry --shell "$t")"
        [ "$WIDTH" -le 64 ] && { tray=$t; break; }
    done
    if [ -n "$tray" ]; then
        eval "$(xdotool getwindowgeometry --shell "$tray")"
        if w=$(new_window xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3); then
            shoot "$w" "$tag-menu"
        else
            fail "$tag: the tray menu opens"
        fi
        xdotool key Escape
    else
        fail "$tag: the tray icon is there"
    fi
    "$keyloom" quit >/dev/null 2>&1
    for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    stop_keyloom
}

for run in "${runs[@]}"; do
    ( passed=0 failed=0; one_run "$run"; echo "tally $passed $failed" ) >"$work/run.log" 2>&1
    grep -v '^tally' "$work/run.log"
    read -r _ p f < <(grep '^tally' "$work/run.log")
    passed=$((passed + ${p:-0})) failed=$((failed + ${f:-1}))
done
echo "screenshots: $outdir ($(ls "$outdir" | wc -l) files)"
finish
