// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "ControlProtocol.h"

#include <QString>

#include <functional>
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

using Interim = std::function<void(const ControlProtocol::Reply& reply)>;

// Connects (giving up after `connectTimeoutMs`), sends `request` and waits for the reply, by
// default as long as it takes: a delivery's reply comes when the delivery ends. Nothing is sent
// unless the listening process runs as this user. The interim replies a request with `interim`
// set gets go to `interim` as they come; a Keyloom from before interim replies, which refuses
// the field, is asked again without it.
Exchange send(const QString& socketPath, const ControlProtocol::Request& request,
              int connectTimeoutMs = 1000, int replyTimeoutMs = -1, const Interim& interim = {});

} // namespace ControlClient
