// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>

// Who may be trusted on the local machine: the folder the socket and the lock live in, and the
// process at the other end of a local socket. Anyone else on the machine may have planted a
// folder, a symbolic link or a server of their own; only this user's own are used.
namespace LocalTrust {

// Why `path` is not a private folder of this user (empty when it is one): it must be a real
// folder (not a symbolic link), owned by this user, and not writable by the group or others.
QString whyNotPrivate(const QString& path);

// <temporary folder>/keyloom-<uid>.
QString fallbackFolder();

// The folder for the control socket and the lock: $XDG_RUNTIME_DIR when it is private, else
// `fallback` (created 0700 when missing; refused when it belongs to another user, is not a
// folder, or is open to others). Empty, after a warning, when neither will do.
QString runtimeFolder(const QString& fallback = fallbackFolder());

// The user id of the process at the other end of the connected local socket `fd`.
std::optional<uid_t> peerUid(int fd);

// True when the process at the other end of `fd` runs as this user.
bool isOwnPeer(int fd);

} // namespace LocalTrust
