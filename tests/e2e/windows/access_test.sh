#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# What a screen reader user gets from the real keyloom executable: its AT-SPI tree read over a
# private session bus with the accessibility bus and registry, with Snippets, Settings, the
# picker and the tray menu open, and where the keyboard focus goes.
# Runs inside tests/e2e/xsession.sh, under dbus-run-session.
# Usage: access_test.sh KEYLOOM OUT-FOLDER (the trees are written there)
set -uo pipefail
keyloom=$1
outdir=$2
here=$(dirname "$0")
source "$here/../lib.sh"
tree() { /usr/bin/python3 "$here/atspi_tree.py" "$app_pid" "$@"; }

mkdir -p "$outdir"
rm -f "$outdir"/tree-*.txt "$outdir"/problems-*.txt
write_four_snippets

# The accessibility bus first: Qt joins it only when it is there at start.
address=$(dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress 2>&1)
case $address in
*unix:*) pass "setup: the accessibility bus runs on the private session bus" ;;
*) fail "setup: the accessibility bus runs (got '$address')"; finish; exit ;;
esac
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

start_keyloom "$keyloom"
"$keyloom" >/dev/null 2>&1
"$keyloom" settings >/dev/null 2>&1
"$keyloom" pick >/dev/null 2>&1

# Waits up to ~10 s until the tree's showing windows include LINE (ROLE|NAME).
wait_window() {
    local shown
    for _ in $(seq 50); do
        shown=$(tree windows 2>/dev/null)
        grep -qxF "$1" <<<"$shown" && return 0
        sleep 0.2
    done
    return 1
}
# Waits up to ~5 s until the focused object is WANTED (ROLE|NAME|WINDOW-ROLE|WINDOW-NAME).
focus_is() {
    local got=
    for _ in $(seq 25); do
        got=$(tree focus 2>/dev/null)
        [ "$got" = "$1" ] && return 0
        sleep 0.2
    done
    echo "  focused: '$got'"
    return 1
}

for window in "frame|Snippets" "dialog|Keyloom Settings" "dialog|Pick a Snippet"; do
    wait_window "$window" && pass "the tree shows the window $window" \
        || fail "the tree shows the window $window (showing: $(tree windows | tr '\n' ' '))"
done
focus_is "text|Search snippets|dialog|Pick a Snippet" \
    && pass "the picker is announced as a dialog with its search field focused" \
    || fail "the picker is announced as a dialog with its search field focused"

# Every object of the three windows; each problem is one line.
tree list "$outdir/tree-windows.txt" >"$outdir/problems-windows.txt"
echo "objects: $(wc -l <"$outdir/tree-windows.txt"), problems: $(wc -l <"$outdir/problems-windows.txt")"
[ -s "$outdir/problems-windows.txt" ] && sed 's/^/  /' "$outdir/problems-windows.txt"
[ ! -s "$outdir/problems-windows.txt" ] \
    && pass "every control of Snippets, Settings and the picker is named, with a telling role" \
    || fail "every control of Snippets, Settings and the picker is named, with a telling role"
grep -qF "list item 'Greeting' 'hello there, Shortcut Control 1'" "$outdir/tree-windows.txt" \
    && pass "a picker row describes itself by the text it shows and its key" \
    || fail "a picker row describes itself by the text it shows and its key"
# Qt 6.8 gives a button with a menu the role "push button menu", Qt 6.4 "push button".
grep -qF -e "push button 'Keyloom menu' 'Settings… (Ctrl+,), Quit (Ctrl+Q)'" \
    -e "push button menu 'Keyloom menu' 'Settings… (Ctrl+,), Quit (Ctrl+Q)'" "$outdir/tree-windows.txt" \
    && pass "the Keyloom menu button says what it holds" \
    || fail "the Keyloom menu button says what it holds"
# Without a storage problem the warning line holds nothing a screen reader could stop at.
! grep -q "label '⚠" "$outdir/tree-windows.txt" \
    && pass "no storage warning is in the tree while there is no problem" \
    || fail "no storage warning is in the tree while there is no problem"
xdotool key Escape

# The tray menu, opened with a click on the tray icon (keyloom's visible window named after it).
tray=
for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Keyloom" ] && { tray=$w; break; }
done
if [ -n "$tray" ]; then
    eval "$(xdotool getwindowgeometry --shell "$tray")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
    sleep 0.5
    if tree menu "$outdir/tree-menu.txt" "" xdotool key Down >"$outdir/problems-menu.txt" \
        || [ -s "$outdir/problems-menu.txt" ]; then
        grep -q "menu item 'Greeting" "$outdir/tree-menu.txt" \
            && pass "the tray menu's snippets are menu items named by their titles" \
            || fail "the tray menu's snippets are menu items named by their titles"
        [ -s "$outdir/problems-menu.txt" ] && sed 's/^/  /' "$outdir/problems-menu.txt"
        [ ! -s "$outdir/problems-menu.txt" ] && pass "every item of the tray menu is named" \
            || fail "every item of the tray menu is named"
    else
        fail "the tray menu's items take the focus in the tree"
    fi
    xdotool key Escape
else
    fail "setup: the tray icon is there"
fi

# The keyboard's way through Snippets: it opens in the list; Down selects the first snippet;
# then Tab after Tab. In the Text field Tab is typed; Ctrl+Tab leaves it.
snippets_win=$(xdotool search --onlyvisible --pid "$app_pid" --name '^Snippets$' | head -n1)
xdotool windowactivate --sync "$snippets_win" >/dev/null 2>&1
focus_is "list|Snippets|frame|Snippets" && pass "Snippets opens with the keyboard in the list" \
    || fail "Snippets opens with the keyboard in the list"
xdotool key Down
walked=
step() {
    local got=
    sleep 0.3
    # A push button is "push button" to Debian 12's AT-SPI and "button" to Debian 13's, where
    # Qt 6.8 also calls a button with a menu "push button menu": one name for all three here.
    for _ in $(seq 10); do
        got=$(tree focus | cut -d'|' -f1,2 | sed -E 's/^(push )?button( menu)?\|/button|/')
        [ -n "$got" ] && break
        sleep 0.2
    done
    walked+="${walked:+ > }$got"
}
step
for key in Tab Tab Tab ctrl+Tab Tab Tab Tab Tab Tab; do
    xdotool key "$key"
    step
done
want='list|Snippets > text|Title > text|Text > text|Text > button|Add Snippet > button|Delete Snippet > button|Move Up > button|Move Down > button|Keyloom menu > text|Search snippets'
[ "$walked" = "$want" ] \
    && pass "Tab walks list, title, text (Tab typed there), Ctrl+Tab on to the toolbar, then the search" \
    || fail "Tab walks list, title, text, the toolbar, the search (got: $walked)"
grep -qF '\t' <<<"$("$keyloom" list --json)" && pass "the Tab in the Text field is part of the snippet" \
    || fail "the Tab in the Text field is part of the snippet"

# Every command by keyboard, as the tree reports it (the list is the window's "Snippets").
items() { tree items Snippets 2>&1; }
# Presses KEYS...; waits up to ~4 s for the list's items to read WANTED.
after_keys_items() {
    local wanted=$1 got=
    shift
    xdotool key "$@"
    for _ in $(seq 20); do got=$(items); [ "$got" = "$wanted" ] && return 0; sleep 0.2; done
    echo "  items: '$got'"
    return 1
}
xdotool key Tab # from the search into the list
focus_is "list|Snippets|frame|Snippets" || fail "setup: the keyboard is in the list"
after_keys_items 'Greeting*|Address|Sign-off|Phone' Home \
    && pass "Home selects the first snippet" || fail "Home selects the first snippet"
after_keys_items 'Address|Greeting*|Sign-off|Phone' alt+Down \
    && pass "Alt+Down moves the snippet down" || fail "Alt+Down moves the snippet down"
after_keys_items 'Greeting*|Address|Sign-off|Phone' alt+Up \
    && pass "Alt+Up moves it back" || fail "Alt+Up moves it back"
after_keys_items 'Address|Greeting*|Sign-off|Phone' alt+Down || fail "setup: moved down again"
after_keys_items 'Greeting*|Address|Sign-off|Phone' ctrl+z \
    && pass "Ctrl+Z takes a move back" || fail "Ctrl+Z takes a move back"
xdotool key Home
after_keys_items 'Address|Sign-off|Phone' Delete \
    && pass "Delete deletes the selected snippet" || fail "Delete deletes the selected snippet"
bar=$(tree showing notification "Snippets deleted") \
    && pass "the undo bar shows, announced as a notification ($bar)" \
    || fail "the undo bar shows, announced as a notification"
after_keys_items 'Greeting*|Address|Sign-off|Phone' ctrl+z \
    && pass "Ctrl+Z brings the deleted snippet back, selected" \
    || fail "Ctrl+Z brings the deleted snippet back, selected"
tree showing notification "Snippets deleted" >/dev/null && fail "the undo bar goes after the undo" \
    || pass "the undo bar goes after the undo"
xdotool key F2
focus_is "text|Title|frame|Snippets" && pass "F2 puts the keyboard in the title" \
    || fail "F2 puts the keyboard in the title"
xdotool key ctrl+n
focus_is "text|Title|frame|Snippets" && [ "$(items | tr '|' '\n' | wc -l)" = 5 ] \
    && pass "Ctrl+N adds a snippet and puts the keyboard in its title" \
    || fail "Ctrl+N adds a snippet and puts the keyboard in its title (items: $(items))"

# The search, by keyboard: the tree lists the matching snippets only, and the count.
xdotool key ctrl+f
xdotool type --delay 30 "phone"
after_keys_items 'Phone' End && pass "a search leaves only the matching snippets in the tree" \
    || fail "a search leaves only the matching snippets in the tree"
tree showing label "Matches: 1" >/dev/null && pass "the count of matches shows" \
    || fail "the count of matches shows"
xdotool key Escape

# Settings by keyboard: it opens on Mode; Tab walks every control once, in reading order.
settings_win=$(xdotool search --onlyvisible --pid "$app_pid" --name '^Keyloom Settings$' | head -n1)
xdotool windowactivate --sync "$settings_win" >/dev/null 2>&1
focus_is "combo box|Mode|dialog|Keyloom Settings" && pass "Settings opens with the keyboard on Mode" \
    || fail "Settings opens with the keyboard on Mode"
walked=
step
for _ in 1 2 3 4 5; do
    xdotool key Tab
    step
done
want='combo box|Mode > slider|Typing speed > check box|Humanize rhythm > check box|Launch at login > label|Visit the Keyloom website > combo box|Mode'
[ "$walked" = "$want" ] && pass "Tab walks Settings in reading order and comes round" \
    || fail "Tab walks Settings in reading order (got: $walked)"

# With more snippets than the menu's top level holds: the rest is in "More Snippets", a menu
# named as its item, its snippets named by their titles.
python3 - "$work/more.json" <<'PY'
import json, sys
json.dump([{"title": f"Extra {i}", "text": f"extra text {i}"} for i in range(1, 41)],
          open(sys.argv[1], "w"))
PY
"$keyloom" import "$work/more.json" >/dev/null 2>&1 || fail "setup: 40 more snippets imported"
if [ -n "$tray" ]; then
    eval "$(xdotool getwindowgeometry --shell "$tray")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
    sleep 0.5
    # From the bottom: Quit, Settings…, Manage Snippets…, More Snippets, and into it.
    tree menu "$outdir/tree-more.txt" "More Snippets" xdotool key Up Up Up Up Right \
        >"$outdir/problems-more.txt"
    [ -s "$outdir/problems-more.txt" ] && sed 's/^/  /' "$outdir/problems-more.txt"
    grep -q "^popup menu 'More Snippets'" "$outdir/tree-more.txt" \
        && grep -q "menu item 'Extra 40" "$outdir/tree-more.txt" \
        && [ ! -s "$outdir/problems-more.txt" ] \
        && pass "\"More Snippets\" is a named menu of named snippets, the last one in it" \
        || fail "\"More Snippets\" is a named menu of named snippets, the last one in it"
    xdotool key Escape Escape
fi

finish
