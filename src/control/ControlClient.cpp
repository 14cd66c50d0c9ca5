// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "ControlClient.h"

#include "LocalTrust.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

#include <unistd.h>

namespace {

ControlClient::Exchange exchangeOnce(const QString& socketPath,
                                     const ControlProtocol::Request& request, int connectTimeoutMs,
                                     int replyTimeoutMs, const ControlClient::Interim& interim)
{
    ControlClient::Exchange exchange;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(connectTimeoutMs))
        return exchange;
    exchange.reached = true;
    // Whoever listens there must be this user's own Keyloom: a request may carry snippets.
    const std::optional<uid_t> owner = LocalTrust::peerUid(int(socket.socketDescriptor()));
    if (!owner || *owner != ::geteuid()) {
        socket.abort();
        exchange.impostor = true;
        exchange.error =
            owner ? QStringLiteral("%1 belongs to a program of another user (uid %2), not to your "
                                   "Keyloom; nothing was sent to it")
                        .arg(socketPath)
                        .arg(static_cast<qulonglong>(*owner))
                  : QStringLiteral("cannot tell who listens at %1; nothing was sent to it")
                        .arg(socketPath);
        return exchange;
    }
    const QDeadlineTimer deadline(replyTimeoutMs < 0 ? QDeadlineTimer::Forever
                                                     : QDeadlineTimer(replyTimeoutMs));

    socket.write(ControlProtocol::encode(request));
    QByteArray line;
    for (;;) {
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(int(deadline.remainingTime()));
        line += socket.readLine(ControlProtocol::maxReplyBytes + 1 - line.size());
        if (line.endsWith('\n')) {
            line.chop(1);
            auto parsed = ControlProtocol::parseReply(line);
            line.clear();
            if (auto* reason = std::get_if<QString>(&parsed)) {
                exchange.error = *reason;
                return exchange;
            }
            auto& reply = std::get<ControlProtocol::Reply>(parsed);
            if (reply.status != ControlProtocol::Reply::Status::waiting) {
                exchange.reply = std::move(reply);
                return exchange;
            }
            // Only a request that asked for them gets interim replies.
            if (request.interim && interim)
                interim(reply);
            continue;
        }
        if (line.size() > ControlProtocol::maxReplyBytes) {
            exchange.error = QStringLiteral("the reply is too large");
            return exchange;
        }
        if (socket.bytesAvailable() == 0 &&
            (socket.state() != QLocalSocket::ConnectedState ||
             !socket.waitForReadyRead(int(deadline.remainingTime()))) &&
            socket.bytesAvailable() == 0) {
            exchange.error = deadline.hasExpired()
                                 ? QStringLiteral("Keyloom did not answer")
                                 : QStringLiteral("Keyloom closed the connection without a reply");
            return exchange;
        }
    }
}

} // namespace

ControlClient::Exchange ControlClient::send(const QString& socketPath,
                                            const ControlProtocol::Request& request,
                                            int connectTimeoutMs, int replyTimeoutMs,
                                            const Interim& interim)
{
    Exchange exchange =
        exchangeOnce(socketPath, request, connectTimeoutMs, replyTimeoutMs, interim);
    // A Keyloom from before interim replies refused the request for the field alone, before it
    // ran anything: the same request without it.
    if (exchange.reply) {
        if (const auto again = ControlProtocol::withoutInterim(request, *exchange.reply))
            return exchangeOnce(socketPath, *again, connectTimeoutMs, replyTimeoutMs, interim);
    }
    return exchange;
}
