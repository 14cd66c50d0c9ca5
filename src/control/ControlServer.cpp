// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "ControlServer.h"

#include "ControlLog.h"
#include "LocalListener.h"
#include "LocalTrust.h"
#include "SnippetTransfer.h"
#include "typing/TypingController.h"

#include <QLocalSocket>
#include <QTimer>

using ControlProtocol::Reply;
using ControlProtocol::Request;
using Command = Request::Command;
using Status = Reply::Status;

ControlHandlers::Deliver ControlHandlers::deliverThrough(TypingController& typing)
{
    return [&typing](const Snippet& snippet, std::optional<TypingMode> mode, Ended ended) {
        const DeliveryHandle handle = typing.deliver(snippet, mode);
        if (!handle) {
            ended(DeliveryOutcome::failed, QObject::tr("no access to send keystrokes"));
            return;
        }
        // The delivery begins on a later turn of the event loop, so its end cannot be missed.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(
            &typing, &TypingController::deliveryEnded, &typing,
            [handle, connection, ended = std::move(ended)](
                const DeliveryHandle& which, DeliveryOutcome outcome, const QString& reason) {
                if (which != handle)
                    return;
                QObject::disconnect(*connection);
                ended(outcome, reason);
            });
    };
}

ControlServer::ControlServer(ControlHandlers handlers, QObject* parent)
    : QObject(parent), m_handlers(std::move(handlers))
{}

ControlServer::~ControlServer()
{
    const auto waiting = std::exchange(m_waiting, {});
    for (const Answer& answer : waiting)
        answer({Status::stopped, tr("Keyloom quit"), std::nullopt});
}

void ControlServer::listen(LocalListener* listener)
{
    connect(listener, &LocalListener::connected, this, &ControlServer::accept);
}

void ControlServer::setLimits(int maxConnections, int idleMs)
{
    m_maxConnections = maxConnections;
    m_idleMs = idleMs;
}

void ControlServer::accept(QLocalSocket* socket)
{
    // Only this user's own programs may drive Keyloom: another user's gets no word back.
    if (!LocalTrust::isOwnPeer(int(socket->socketDescriptor()))) {
        qCInfo(lcControl) << "connection of another user's process refused";
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (m_connections >= m_maxConnections) {
        qCInfo(lcControl) << "connection refused: already" << m_connections << "open";
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_connections;
    connect(socket, &QObject::destroyed, this, [this] { --m_connections; });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A connection that has not sent its whole request in time goes.
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, [socket] {
        qCInfo(lcControl) << "idle connection closed";
        socket->abort();
        socket->deleteLater();
    });
    idle->start(m_idleMs);
    const QPointer<QLocalSocket> peer(socket);
    const Answer answer = [peer](const Reply& reply) {
        if (!peer)
            return; // the command gave up waiting
        peer->write(ControlProtocol::encode(reply));
        peer->flush();
        peer->disconnectFromServer(); // after the reply has been written
    };
    auto buffer = std::make_shared<QByteArray>();
    auto read = std::make_shared<QMetaObject::Connection>();
    *read =
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, read, answer, idle] {
            // Never hold more than one request's worth: a longer line is refused unread.
            const qsizetype room = ControlProtocol::maxRequestBytes + 1 - buffer->size();
            const qsizetype scannedUpTo = buffer->size();
            buffer->append(socket->read(room));
            const qsizetype end = buffer->indexOf('\n', scannedUpTo);
            if (end < 0 && buffer->size() <= ControlProtocol::maxRequestBytes)
                return;
            disconnect(*read); // one request per connection
            idle->stop();
            if (end < 0) {
                qCInfo(lcControl) << "request larger than" << ControlProtocol::maxRequestBytes
                                  << "bytes refused";
                answer({Status::error,
                        tr("request too large (more than %1 bytes)")
                            .arg(ControlProtocol::maxRequestBytes),
                        std::nullopt});
                return;
            }
            buffer->truncate(end);
            handle(*buffer, answer);
        });
    if (socket->bytesAvailable() > 0)
        emit socket->readyRead();
}

void ControlServer::handle(const QByteArray& line, Answer answer)
{
    auto parsed = ControlProtocol::parseRequest(line);
    if (auto* reason = std::get_if<QString>(&parsed)) {
        qCInfo(lcControl) << "request refused:" << *reason;
        answer({Status::error, *reason, std::nullopt});
        return;
    }
    run(std::get<Request>(parsed), answer);
}

void ControlServer::run(const Request& request, const Answer& answer)
{
    // The reply speaks the caller's language (what is answered at once; a delivery's end comes
    // later, in the words its reason was given in).
    const std::shared_ptr<void> language =
        request.language && m_handlers.speak ? m_handlers.speak(*request.language) : nullptr;
    const Reply done{Status::ok, {}, std::nullopt};
    switch (request.command) {
    case Command::type:
    case Command::paste:
    case Command::deliver:
        deliver(request, answer);
        return;
    case Command::pick:
        m_handlers.pick();
        break;
    case Command::stop:
        m_handlers.stop();
        break;
    case Command::list:
        answer({Status::ok, {}, m_handlers.snippets()});
        return;
    case Command::import: {
        auto entries = SnippetTransfer::readEntries(request.snippets);
        if (auto* reason = std::get_if<QString>(&entries)) {
            answer({Status::usage, *reason, std::nullopt});
            return;
        }
        // Done only when the list is on disk: the command's caller may delete its file next.
        // The words are taken now, in the caller's language.
        const QString unsaved = tr("the snippets were added but could not be saved");
        m_handlers.append(SnippetTransfer::withIds(std::get<QList<SnippetTransfer::Entry>>(entries),
                                                   m_handlers.snippets()),
                          [answer, unsaved](bool saved) {
                              if (saved)
                                  answer({Status::ok, {}, std::nullopt});
                              else
                                  answer({Status::failed, unsaved, std::nullopt});
                          });
        return;
    }
    case Command::settings:
        m_handlers.openWindow(QStringLiteral("settings"));
        break;
    case Command::snippets:
        m_handlers.openWindow(QStringLiteral("snippets"));
        break;
    case Command::quit:
        answer(done); // before the app goes
        m_handlers.quit();
        return;
    }
    answer(done);
}

void ControlServer::deliver(const Request& request, const Answer& answer)
{
    const QList<Snippet> snippets = m_handlers.snippets();
    const Snippet* chosen = nullptr;
    if (request.position) {
        if (*request.position <= snippets.size()) {
            chosen = &snippets.at(*request.position - 1);
        } else {
            answer({Status::usage,
                    snippets.isEmpty()
                        ? tr("no snippet at position %1 (there are none)").arg(*request.position)
                        : tr("no snippet at position %1 (there are %2)")
                              .arg(*request.position)
                              .arg(snippets.size()),
                    std::nullopt});
            return;
        }
    } else {
        for (const Snippet& s : snippets) {
            if (s.title == *request.title) {
                chosen = &s;
                break;
            }
        }
        if (!chosen) {
            answer({Status::usage,
                    tr("no snippet titled \"%1\"").arg(ControlProtocol::excerpt(*request.title)),
                    std::nullopt});
            return;
        }
    }

    std::optional<TypingMode> mode;
    if (request.command == Command::type)
        mode = TypingMode::type;
    else if (request.command == Command::paste)
        mode = TypingMode::paste;

    const quint64 id = ++m_lastWaiting;
    m_waiting.insert(id, answer);
    m_handlers.deliver(
        *chosen, mode,
        [self = QPointer<ControlServer>(this), id](DeliveryOutcome outcome, const QString& reason) {
            if (!self)
                return;
            const Answer waiting = self->m_waiting.take(id);
            if (!waiting)
                return;
            switch (outcome) {
            case DeliveryOutcome::finished:
                waiting({Status::finished, {}, std::nullopt});
                break;
            case DeliveryOutcome::stopped:
                waiting({Status::stopped, reason.isEmpty() ? tr("stopped") : reason,
                         std::nullopt});
                break;
            case DeliveryOutcome::failed:
                waiting({Status::failed, reason, std::nullopt});
                break;
            }
        });
}
