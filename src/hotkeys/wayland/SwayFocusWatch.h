// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QLocalSocket;

// Which window has the keyboard under sway, followed through sway's IPC events (window and
// workspace focus) on a connection of its own, so a change is known without a request per
// keystroke. State and events come in one ordered stream: the focus is read once after
// subscribing, and every later event on the same connection is newer than that answer.
class SwayFocusWatch
{
public:
    // nullptr when not running under sway (no SWAYSOCK, nobody listens there, or the
    // subscription is refused).
    static std::unique_ptr<SwayFocusWatch> connect(const QString& socketPath = {});
    ~SwayFocusWatch();

    // The id of the focused node (a window, or a workspace when it has none) after every event
    // sway has sent so far, read now without waiting; nullopt once the connection is lost.
    std::optional<qint64> focused();

private:
    explicit SwayFocusWatch(std::unique_ptr<QLocalSocket> socket);
    // Takes every complete message out of m_buffer; false when one cannot be understood.
    bool takeMessages();

    std::unique_ptr<QLocalSocket> m_socket;
    QByteArray m_buffer;
    std::optional<qint64> m_focus;
    bool m_lost = false;
};
