#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# kill -9 of the real app while it saves: the app types into the "Snippets" editor (1,000
# snippets, so each save writes the whole list) and is killed at a random moment. After each kill
# the file must read as a whole list; after the next start no temporary file may be left (ours,
# .Keyloom.json.tmp-*, nor the first release's Keyloom.json.XXXXXX).
# Run inside a private X session:
#   tests/e2e/xsession.sh bench/library/kill_loop.sh build/src/app/keyloom \
#       build/bench/library/make_sample_library [KILLS]
set -uo pipefail
keyloom=$1
make_library=$2
kills=${3:-200}
folder=$XDG_CONFIG_HOME/keyloom
file=$folder/Keyloom.json
mkdir -p "$folder"
"$make_library" "$file" 1000 >/dev/null || exit 1

# Temporaries of a write, ours and the first release's (six random letters).
temporaries() {
    find "$folder" -name '.Keyloom.json.tmp-*' -o -regex '.*/Keyloom\.json\.[A-Za-z]\{6\}' | wc -l
}

check_file() {
    python3 - "$file" <<'PY'
import base64, json, sys
try:
    doc = json.load(open(sys.argv[1]))
    snippets = json.loads(base64.b64decode(doc["snippets"]["$data"]))
    assert len(snippets) == 1000 and all({"id", "title", "text"} <= set(s) for s in snippets)
except Exception as e:
    print("bad file:", e)
    sys.exit(1)
PY
}

bad=0; strays_after_kill=0; strays_after_start=0; saved=0
began=$(date +%s)
for i in $(seq "$kills"); do
    "$keyloom" >/dev/null 2>&1 &
    pid=$!
    until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do sleep 0.02; done
    # Leftovers of the previous kill are gone once the app has started.
    left=$(temporaries)
    strays_after_start=$((strays_after_start + left))
    before=$(stat -c %i "$file")
    "$keyloom" >/dev/null 2>&1   # a second start opens "Snippets" in the running app
    win=$(xdotool search --sync --onlyvisible --name '^Snippets$' | head -n1)
    xdotool windowactivate --sync "$win" >/dev/null 2>&1
    # "Snippets" opens in the list: Down selects a snippet, Tab moves into its title.
    xdotool key --window "$win" Down Tab
    xdotool type --delay 15 "kill loop $i typing into the editor while it saves" &
    typer=$!
    sleep "0.$(( RANDOM % 9 + 1 ))$(( RANDOM % 10 ))"
    kill -9 "$pid"
    wait "$pid" 2>/dev/null
    kill "$typer" 2>/dev/null; wait "$typer" 2>/dev/null
    [ "$(stat -c %i "$file")" != "$before" ] && saved=$((saved + 1))
    strays_after_kill=$((strays_after_kill + $(temporaries)))
    check_file || bad=$((bad + 1))
    echo "after $i kills: bad files $bad, temporaries left by kills $strays_after_kill, left after the next start $strays_after_start"
done
# One more start cleans up after the last kill.
"$keyloom" >/dev/null 2>&1 &
pid=$!
until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do sleep 0.02; done
strays_after_start=$((strays_after_start + $(temporaries)))
kill "$pid"; wait "$pid" 2>/dev/null
echo "kills: $kills in $(( $(date +%s) - began )) s, runs that saved before the kill: $saved"
echo "bad files: $bad"
echo "temporaries left by a kill: $strays_after_kill; left after the next start: $strays_after_start"
echo "other files in the folder: $(find "$folder" -type f ! -name Keyloom.json ! -name '.Keyloom.json.tmp-*' | wc -l)"
echo "file mode: $(stat -c %a "$file"), folder mode: $(stat -c %a "$folder")"
[ "$bad" -eq 0 ] && [ "$strays_after_start" -eq 0 ]
