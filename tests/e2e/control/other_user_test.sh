#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# The command line against a second, real user of the machine who puts a server of their own
# where keyloom looks for the running app: keyloom sends it nothing, whatever the layout.
# Needs root (it adds the user and removes it again); exits 77 (skipped) otherwise.
# Usage: other_user_test.sh KEYLOOM
set -uo pipefail
keyloom=$1

if [ "$(id -u)" != 0 ] || ! command -v useradd >/dev/null || ! command -v runuser >/dev/null; then
    echo "SKIP: needs root, useradd and runuser to act as a second user"
    exit 77
fi
source "$(dirname "$0")/../lib.sh"

other="klt$$"
if ! useradd --no-create-home --shell /usr/sbin/nologin --user-group "$other" 2>"$work/useradd.err"; then
    echo "SKIP: cannot add a user: $(cat "$work/useradd.err")"
    exit 77
fi
trap 'exit 1' TERM INT
trap 'e2e_cleanup; userdel "$other" 2>/dev/null; getent group "$other" >/dev/null && groupdel "$other" 2>/dev/null' EXIT
chmod 755 "$work"
mkdir -m 755 "$work/theirs"
chown "$other:" "$work/theirs"
mkdir -m 700 "$work/home" "$work/config"
printf '[{"title":"PIN","text":"4711"}]' >"$work/secrets.json"

# Starts the other user's server at $1: it waits a few seconds for one connection and writes
# how many bytes it got ("none" without a connection) to $work/theirs/got.
start_impostor() {
    rm -f "$work/theirs/got" "$1"
    runuser -u "$other" -- perl -MIO::Socket::UNIX -MIO::Select -e '
        my ($path, $got) = @ARGV;
        my $s = IO::Socket::UNIX->new(Local => $path, Listen => 5) or die "listen: $!";
        chmod 0777, $path;
        open(my $r, ">", "$got.ready"); close $r;
        my $n = "none";
        if (IO::Select->new($s)->can_read(6)) {
            my $c = $s->accept; $n = 0;
            my $sel = IO::Select->new($c);
            while ($sel->can_read(3)) { my $k = sysread($c, my $buf, 65536); last if !$k; $n += $k; }
        }
        open(my $o, ">", $got); print $o $n; close $o;' "$1" "$work/theirs/got" &
    impostor=$!
    pids+=($impostor)
    for _ in $(seq 100); do [ -e "$work/theirs/got.ready" ] && break; sleep 0.05; done
    rm -f "$work/theirs/got.ready"
}

# Runs `keyloom ARGS…` as this user with the given XDG_RUNTIME_DIR ("" for none) and TMPDIR;
# $rc and $work/err hold its exit status and error output.
client() {
    local xdg=$1 tmp=$2
    shift 2
    env -i PATH="$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/config" TMPDIR="$tmp" \
        ${xdg:+XDG_RUNTIME_DIR="$xdg"} timeout 30 "$keyloom" "$@" 2>"$work/err" >/dev/null
    rc=$?
}

# $1 what, then the wanted exit status and the impostor's count ("none" or 0).
expect() {
    wait "$impostor" 2>/dev/null
    local got
    got=$(cat "$work/theirs/got" 2>/dev/null)
    [ "$rc" = "$2" ] && pass "$1: exit $2" || fail "$1: exit $rc, wanted $2 ($(cat "$work/err"))"
    [ "$got" = "$3" ] && pass "$1: the other user's server got ${3/none/no connection}" \
        || fail "$1: the other user's server got '$got', wanted '$3'"
}

# --- A runtime folder open to all (as /tmp), where the other user linked keyloom.socket to
# their server: it is not used; this user's own fallback folder has no Keyloom in it.
mkdir -m 1777 "$work/shared"
mkdir -m 700 "$work/tmp1"
start_impostor "$work/theirs/server.socket"
ln -s "$work/theirs/server.socket" "$work/shared/keyloom.socket"
client "$work/shared" "$work/tmp1" import "$work/secrets.json"
expect "import, XDG_RUNTIME_DIR open to all with a planted link" 1 none
grep -q "not running" "$work/err" && pass "... says Keyloom is not running" \
    || fail "... says Keyloom is not running ($(cat "$work/err"))"
[ -d "$work/tmp1/keyloom-$(id -u)" ] && [ "$(stat -c %a "$work/tmp1/keyloom-$(id -u)")" = 700 ] \
    && pass "... and uses a private folder of its own" || fail "... and uses a private folder of its own"

# --- A runtime folder that belongs to the other user, with their server in it.
mkdir -m 700 "$work/theirs/run"
chown "$other:" "$work/theirs/run"
chmod 755 "$work/theirs/run"
start_impostor "$work/theirs/run/keyloom.socket"
client "$work/theirs/run" "$work/tmp1" stop
expect "stop, XDG_RUNTIME_DIR of another user" 1 none

# --- The fallback folder made first by the other user (no XDG_RUNTIME_DIR): refused.
mkdir -m 755 "$work/tmp2"
mkdir -m 700 "$work/tmp2/keyloom-$(id -u)"
chown "$other:" "$work/tmp2/keyloom-$(id -u)"
start_impostor "$work/tmp2/keyloom-$(id -u)/keyloom.socket"
client "" "$work/tmp2" import "$work/secrets.json"
expect "import, fallback folder made by another user" 1 none

# --- The socket in this user's own private folder leads to the other user's server (as if
# planted past the folder checks): the command connects, sees who listens, and sends nothing.
mkdir -m 700 "$work/mine"
start_impostor "$work/theirs/server.socket"
ln -s "$work/theirs/server.socket" "$work/mine/keyloom.socket"
client "$work/mine" "$work/tmp1" import "$work/secrets.json"
expect "import, the socket leads to another user's server" 3 0
grep -q "another user" "$work/err" && pass "... and says the socket is another user's" \
    || fail "... and says the socket is another user's ($(cat "$work/err"))"
start_impostor "$work/theirs/server.socket"
client "$work/mine" "$work/tmp1" list
expect "list, the socket leads to another user's server" 3 0

# --- export to a path in a folder open to all (sticky, as /tmp) where the other user planted a
# link: to a new file of theirs, to a file of theirs, to this user's own file. Nothing is written
# through the link, whatever it leads to, and the link stays as it was.
mkdir -m 1777 "$work/sticky"
printf 'their file\n' >"$work/theirs/file"
chown "$other:" "$work/theirs/file"
chmod 666 "$work/theirs/file"
printf 'my file\n' >"$work/home/mine.json"
export_refused() {
    local what=$1 target=$2
    local before
    before=$(cat "$target" 2>/dev/null; echo "[exists: $([ -e "$target" ] && echo yes || echo no)]")
    rm -f "$work/sticky/out.json"
    runuser -u "$other" -- ln -s "$target" "$work/sticky/out.json"
    client "" "$work/tmp1" export "$work/sticky/out.json"
    [ "$rc" = 1 ] && grep -q "symbolic link" "$work/err" && pass "export, $what: refused" \
        || fail "export, $what: refused (exit $rc: $(cat "$work/err"))"
    [ "$(cat "$target" 2>/dev/null; echo "[exists: $([ -e "$target" ] && echo yes || echo no)]")" = "$before" ] \
        && pass "export, $what: the target is untouched" || fail "export, $what: the target is untouched"
    [ "$(readlink "$work/sticky/out.json")" = "$target" ] \
        && pass "export, $what: the link is as it was" || fail "export, $what: the link is as it was"
    [ -z "$(find "$work/sticky" -name '.keyloom-export-*')" ] \
        && pass "export, $what: nothing is left beside it" || fail "export, $what: nothing is left beside it"
}
export_refused "a link to a new file in the other user's folder" "$work/theirs/new.json"
export_refused "a link to the other user's file" "$work/theirs/file"
export_refused "a link to this user's own file" "$work/home/mine.json"
# The same path with no link at it: a new file of this user's, readable only by them.
rm -f "$work/sticky/out.json"
client "" "$work/tmp1" export "$work/sticky/out.json"
[ "$rc" = 0 ] && [ "$(stat -c '%U %a' "$work/sticky/out.json")" = "$(id -un) 600" ] \
    && grep -q '"title"' "$work/sticky/out.json" \
    && pass "export to a free path there writes a file of this user's, mode 600" \
    || fail "export to a free path there writes a file of this user's, mode 600 (exit $rc, $(stat -c '%U %a' "$work/sticky/out.json" 2>&1))"

finish
