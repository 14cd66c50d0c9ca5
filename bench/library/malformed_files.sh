#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# The real app over damaged and unusual preferences files: does it start, is the user's data
# still somewhere after an edit and a quit, was the problem shown (printed and sent to the tray)?
# "loaded" tells whether the app read the stored list (a lenient read needs no message).
# Run inside a private X session:
#   tests/e2e/xsession.sh bench/library/malformed_files.sh build/src/app/keyloom
set -uo pipefail
keyloom=$1
folder=$XDG_CONFIG_HOME/keyloom
file=$folder/Keyloom.json
id='"id":"5B0D7C3E-2A41-4F6B-9C1D-7E8F90A1B2C3"'
good="[{$id,\"title\":\"Marker\",\"text\":\"kept text\"}]"
b64() { printf '%s' "$1" | base64 -w0; }
make_variant() {
    case $1 in
    not-json) printf '{not json' >"$file" ;;
    array) printf '[1, 2]' >"$file" ;;
    empty) : >"$file" ;;
    missing-text) printf '{"snippets":{"$data":"%s"}}' "$(b64 "[{$id,\"title\":\"Marker\"}]")" >"$file" ;;
    bad-id) printf '{"snippets":{"$data":"%s"}}' "$(b64 '[{"id":"x","title":"Marker","text":""}]')" >"$file" ;;
    string-value) printf '{"snippets":%s}' "$(printf '%s' "$good" | python3 -c 'import json,sys; print(json.dumps(sys.stdin.read()))')" >"$file" ;;
    not-base64) printf '{"snippets":{"$data":"Marker not base64!"}}' >"$file" ;;
    wrapped-base64) printf '{"snippets":{"$data":"%s"}}' "$(printf '%s' "$good$(printf '%80s')" | base64 -w76 | sed 's/$/\\n/' | tr -d '\n')" >"$file" ;;
    base64url) printf '{"snippets":{"$data":"%s"}}' "$(b64 "[{$id,\"title\":\"Marker\",\"text\":\"kept?>>>\"}]" | tr '+/' '-_' | tr -d '=')" >"$file" ;;
    extra-member) printf '{"snippets":{"$data":"%s","note":1}}' "$(b64 "$good")" >"$file" ;;
    braced-id) printf '{"snippets":{"$data":"%s"}}' "$(b64 "[{\"id\":\"{5b0d7c3e-2a41-4f6b-9c1d-7e8f90a1b2c3}\",\"title\":\"Marker\",\"text\":\"\"}]")" >"$file" ;;
    fifo) mkfifo "$file" ;;
    dev-zero) ln -s /dev/zero "$file" ;;
    directory) mkdir "$file" ;;
    huge) printf '{"snippets":{"$data":"%s"}}' "$(b64 "$good")" >"$file"; truncate -s 70M "$file" ;;
    dangling-link) ln -s "$folder/missing/Keyloom.json" "$file" ;;
    esac
}
# Is the user's data still somewhere: the marker in the file (its snippets decoded) or in a copy
# beside it, or, for a file without the marker, a byte-for-byte copy of the original? For a
# special file, is it still there as it was?
data_kept() {
    case $1 in
    fifo) [ -p "$file" ] ;;
    dev-zero | dangling-link) [ -L "$file" ] ;;
    directory) [ -d "$file" ] ;;
    huge) [ "$(stat -c %s "$file")" -eq $((70 * 1024 * 1024)) ] ;;
    *) python3 - "$folder" "$original" <<'PY'
import base64, glob, json, os, sys
original = open(sys.argv[2], "rb").read()
for path in glob.glob(os.path.join(sys.argv[1], "*")):
    raw = open(path, "rb").read()
    if raw == original and b"Marker" not in original:
        sys.exit(0)
    if b"Marker" in raw:
        sys.exit(0)
    try:
        doc = json.loads(raw)
        data = doc.get("snippets", {}).get("$data", "") if isinstance(doc, dict) else ""
        if b"Marker" in base64.b64decode(data + "==", altchars=b"-_") or b"Marker" in base64.b64decode(data + "=="):
            sys.exit(0)
    except Exception:
        pass
sys.exit(1)
PY
    ;;
    esac
}
original=$(mktemp)
# loaded: the running app lists the marker snippet (the file's list was read).
printf '%-15s %-7s %-7s %-10s %-8s %s\n' variant starts loaded "data kept" message "what was printed"
for v in not-json array empty missing-text bad-id string-value not-base64 wrapped-base64 base64url \
         extra-member braced-id fifo dev-zero directory huge dangling-link; do
    rm -rf "$folder"; mkdir -p "$folder"
    make_variant "$v"
    if [ -f "$file" ] && [ ! -L "$file" ]; then cp "$file" "$original"; else : >"$original"; fi
    log=$(mktemp)
    "$keyloom" >"$log" 2>&1 &
    pid=$!
    starts=no
    for _ in $(seq 300); do
        xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && { starts=yes; break; }
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    loaded=no
    if [ $starts = yes ]; then
        "$keyloom" list 2>/dev/null | grep -q Marker && loaded=yes
        # An edit in "Snippets", then Quit (SIGTERM): the change is saved or refused.
        "$keyloom" >/dev/null 2>&1
        win=$(xdotool search --sync --onlyvisible --name '^Snippets$' | head -n1)
        xdotool windowactivate --sync "$win" >/dev/null 2>&1
        # "Snippets" opens in the list: Down selects a snippet, Tab moves into its title.
        xdotool key --window "$win" Down Tab
        xdotool type --delay 10 "edited"
        sleep 0.5
        kill -TERM "$pid"
    fi
    wait "$pid" 2>/dev/null
    kept=no; data_kept "$v" && kept=yes
    msg=no; grep -q '^keyloom: ' "$log" && msg=yes
    printf '%-15s %-7s %-7s %-10s %-8s %s\n' "$v" "$starts" "$loaded" "$kept" "$msg" "$(grep '^keyloom: ' "$log" | head -2 | cut -c10-150 | tr '\n' '|')"
    rm -f "$log"
done
rm -f "$original"
