// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "ControlProtocol.h"

#include <QString>

#include <optional>

// The sending side of the protocol, for a command-line process (it blocks while it waits).
namespace ControlClient {

struct Exchange
{
    // False when nothing listens on the socket: no Keyloom is running.
    bool reached = false;
    // True when what listens there is another user's program: nothing was sent to it, and
    // `error` says so.
    bool impostor = false;
    // The reply; nullopt when the connection broke first or the reply was unreadable (`error`).
    std::optional<ControlProtocol::Reply> reply;
    QString error;
};

// Connects (giving up after `connectTimeoutMs`), sends `request` and waits for the reply, by
// default as long as it takes: a delivery's reply comes when the delivery ends. Nothing is sent
// unless the listening process runs as this user.
Exchange send(const QString& socketPath, const ControlProtocol::Request& request,
              int connectTimeoutMs = 1000, int replyTimeoutMs = -1);

} // namespace ControlClient
