// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <memory>
#include <optional>

class QLocalSocket;

// A connection to sway's IPC socket ($SWAYSOCK): one message, one reply. Requests are answered
// at once by the compositor; each call waits for its reply at most a second.
class SwayIpc
{
public:
    enum class Message : quint32 { runCommand = 0, getConfig = 9, getSeats = 101 };

    // nullptr when not running under sway (no SWAYSOCK, or nobody listens there).
    static std::unique_ptr<SwayIpc> connect(const QString& socketPath = {});
    ~SwayIpc();

    std::optional<QJsonDocument> request(Message type, const QByteArray& payload = {});
    // Runs sway commands; true when every one succeeded.
    bool run(const QString& command);
    // The text of the configuration sway was started with.
    QString config();
    // The id of the window (container) that has the first seat's keyboard; nullopt when sway
    // does not say.
    std::optional<qint64> focusedContainer();

private:
    explicit SwayIpc(std::unique_ptr<QLocalSocket> socket);
    std::unique_ptr<QLocalSocket> m_socket;
};
