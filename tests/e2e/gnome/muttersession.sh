#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# Runs one command inside a private headless mutter (Wayland only, a 1280x800 virtual monitor)
# with a D-Bus session bus of its own, on which mutter serves its RemoteDesktop API. With
# --portals the session also runs what a GNOME desktop runs for applications: the permission
# store, xdg-desktop-portal-gnome and xdg-desktop-portal (its consent dialogs are real windows on
# this mutter). --shell runs GNOME Shell (headless, on the same mutter) in mutter's place, with
# the portals and a private system bus, as GNOME 48 needs for its global shortcuts; its overview
# is closed before COMMAND runs. Everything it starts is stopped on exit.
# Usage: muttersession.sh [--portals | --shell] COMMAND [ARGS...]
# The command sees WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, XDG_CONFIG_HOME,
# XDG_CURRENT_DESKTOP=GNOME and HOME, and of the caller's environment only what session_lib.sh
# passes through. With KEYLOOM_CPU_LOAD=1 one busy loop per core runs for the whole session.
# Exits 77 (skipped) only when a program it needs is not installed.
set -uo pipefail
source "$(dirname "$(readlink -f "$0")")/../session_lib.sh"
portals= ; compositor=mutter
if [ "${1:-}" = --portals ]; then portals=1; shift; fi
if [ "${1:-}" = --shell ]; then portals=1; compositor=gnome-shell; shift; fi
libexec=
for dir in /usr/libexec /usr/lib/x86_64-linux-gnu/libexec /usr/lib/xdg-desktop-portal; do
    [ -x "$dir/xdg-desktop-portal" ] && libexec=$dir && break
done
need=("$compositor" dbus-daemon dbus-send)
for tool in "${need[@]}"; do
    command -v "$tool" >/dev/null || session_skip "$tool is not installed (tools/deps.sh --test installs it)"
done
if [ -n "$portals" ]; then
    for program in xdg-desktop-portal xdg-desktop-portal-gnome xdg-permission-store; do
        [ -n "$libexec" ] && [ -x "$libexec/$program" ] ||
            session_skip "$program is not installed (tools/deps.sh --test installs it)"
    done
fi

session_begin mutter
mkdir -m 700 "$work/run" "$work/home" "$work/config" "$work/data"
# Where a test installs desktop files: there from the start, so the portal sees them come.
mkdir "$work/data/applications"
display=keyloom-mutter
# Services the bus starts on demand get the session's display too.
base_env=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
          XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" LANG=C.UTF-8
          XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME WAYLAND_DISPLAY="$display"
          NO_AT_BRIDGE=1 GTK_A11Y=none GSETTINGS_BACKEND=memory)
session_bus "${base_env[@]}"
address=$session_bus_address
base_env+=(DBUS_SESSION_BUS_ADDRESS="$address")
if [ "$compositor" = gnome-shell ]; then
    # GNOME Shell asks the system bus for logind and others: a private one that has none of
    # them (the shell goes on without).
    "${base_env[@]}" dbus-daemon --session --nofork --nopidfile --print-address=3 \
        3>"$work/system-bus" 2>>"$work/bus.log" &
    system_bus_pid=$!
    session_track $system_bus_pid
    session_wait 10 $system_bus_pid test -s "$work/system-bus" ||
        session_fail "the system bus did not start" "$work/bus.log"
    base_env+=(DBUS_SYSTEM_BUS_ADDRESS="$(head -n1 "$work/system-bus")")
fi

has_name() {
    "${base_env[@]}" dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

"${base_env[@]}" "$compositor" --headless --wayland --no-x11 --virtual-monitor 1280x800 \
    --wayland-display="$display" >"$work/mutter.log" 2>&1 &
mutter_pid=$!
session_track $mutter_pid
mutter_ready() { [ -S "$work/run/$display" ] && has_name org.gnome.Mutter.RemoteDesktop; }
session_wait 20 $mutter_pid mutter_ready || session_fail "$compositor did not start" "$work/mutter.log"

if [ -n "$portals" ]; then
    # The document portal the bus starts keeps run/doc mounted until it has seen the bus go.
    session_on_exit 'for _ in $(seq 50); do rm -rf "$work" 2>/dev/null && break; sleep 0.1; done'
    start_portal_program() {
        "${base_env[@]}" "$libexec/$1" >"$work/$1.log" 2>&1 &
        session_track $!
    }
    # xdg-desktop-portal-gnome offers RemoteDesktop only once it has found mutter's. Asked only
    # once it owns its name: a call to a name nobody owns has the bus start a second backend.
    gnome_backend_up() {
        local offered
        has_name org.freedesktop.impl.portal.desktop.gnome || return 1
        offered=$("${base_env[@]}" dbus-send --session --print-reply \
            --dest=org.freedesktop.impl.portal.desktop.gnome /org/freedesktop/portal/desktop \
            org.freedesktop.DBus.Introspectable.Introspect 2>/dev/null)
        [[ $offered == *org.freedesktop.impl.portal.RemoteDesktop* ]]
    }
    # One backend only: mutter 48 gives its dialog connection (org.gnome.Mutter.ServiceChannel)
    # to the last backend that asked and closes the earlier one's, which then serves nothing but
    # settings. So xdg-desktop-portal starts only once the backend owns its name; otherwise it
    # has the bus start a second one.
    start_portal_program xdg-permission-store
    start_portal_program xdg-desktop-portal-gnome
    session_wait 60 "" gnome_backend_up ||
        session_fail "the portals did not start" "$work"/xdg-*.log
    start_portal_program xdg-desktop-portal
    session_wait 60 "" has_name org.freedesktop.portal.Desktop ||
        session_fail "the portals did not start" "$work"/xdg-*.log
fi

# GNOME Shell starts in its overview, which has the keyboard: closed, as a user would.
overview_closed() {
    "${base_env[@]}" dbus-send --session --print-reply --dest=org.gnome.Shell /org/gnome/Shell \
        org.freedesktop.DBus.Properties.Set string:org.gnome.Shell string:OverviewActive \
        variant:boolean:false >/dev/null 2>&1 &&
        "${base_env[@]}" dbus-send --session --print-reply --dest=org.gnome.Shell /org/gnome/Shell \
            org.freedesktop.DBus.Properties.Get string:org.gnome.Shell string:OverviewActive \
            2>/dev/null | grep -q 'boolean false'
}
if [ "$compositor" = gnome-shell ]; then
    { session_wait 60 "" has_name org.gnome.Shell && session_wait 60 "" overview_closed; } ||
        session_fail "GNOME Shell did not close its overview" "$work/mutter.log"
fi

session_cpu_load_if_asked
session_pass_through
"${base_env[@]}" "${session_passed[@]}" "$@"
rc=$?
if [ "${KEYLOOM_MUTTER_LOG:-}" = 1 ]; then cat "$work/mutter.log" "$work"/xdg-*.log >&2 2>/dev/null; fi
exit $rc
