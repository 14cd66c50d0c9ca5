// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "ControlServer.h"

#include "ControlLog.h"
#include "LocalListener.h"
#include "LocalTrust.h"
#include "SnippetTransfer.h"
#include "library/Preferences.h"
#include "typing/TypingController.h"

#include <QFutureWatcher>
#include <QLocalSocket>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

using ControlProtocol::Reply;
using ControlProtocol::Request;
using Command = Request::Command;
using Status = Reply::Status;

namespace {

// Why a delivery waits, as told to the command that asked for it.
enum Reason : unsigned { keyHeld = 1, ownMenu = 2 };

// A reply with a snippet list, going out piece by piece: the next piece is made (on a worker)
// once the socket holds less than a piece, so a reader that does not read holds up at most
// about two. A reader that takes nothing for the idle time is let go. Lives as the socket's
// child.
class ReplyStream : public QObject
{
public:
    ReplyStream(QLocalSocket* socket, Reply reply, std::weak_ptr<QThreadPool> pieces, int idleMs)
        : QObject(socket), m_socket(socket),
          m_writer(std::make_shared<ControlProtocol::ReplyWriter>(std::move(reply))),
          m_pieces(std::move(pieces))
    {
        m_stalled.setSingleShot(true);
        m_stalled.setInterval(idleMs);
        connect(&m_stalled, &QTimer::timeout, this, [this] {
            if (m_socket->bytesToWrite() == 0) {
                m_stalled.start(); // the reader is waiting for us, not we for it
                return;
            }
            qCInfo(lcControl) << "reply not read in time: connection closed";
            m_socket->abort();
            m_socket->deleteLater();
        });
        connect(socket, &QLocalSocket::bytesWritten, this, [this] {
            m_stalled.start();
            pump();
        });
        connect(&m_made, &QFutureWatcherBase::finished, this, [this] { send(m_made.result()); });
        m_stalled.start();
        pump();
    }

private:
    void pump()
    {
        if (m_making || m_writer->atEnd() || m_socket->bytesToWrite() >= ControlServer::pieceBytes)
            return;
        const std::shared_ptr<QThreadPool> pieces = m_pieces.lock();
        if (!pieces) { // the server has gone: so does the reply
            m_socket->abort();
            m_socket->deleteLater();
            return;
        }
        m_making = true;
        auto promise = std::make_shared<QPromise<QByteArray>>();
        m_made.setFuture(promise->future());
        // The worker holds the writer, and with it the list, until the piece is made, also when
        // this stream goes meanwhile; the piece then goes nowhere.
        pieces->start([promise, writer = m_writer] {
            promise->start();
            promise->addResult(writer->next(ControlServer::pieceBytes));
            promise->finish();
        });
    }

    void send(const QByteArray& piece)
    {
        m_making = false;
        m_socket->write(piece);
        if (m_writer->atEnd()) {
            m_socket->disconnectFromServer(); // once the rest has been read
            return;
        }
        pump();
    }

    QLocalSocket* m_socket;
    std::shared_ptr<ControlProtocol::ReplyWriter> m_writer;
    std::weak_ptr<QThreadPool> m_pieces;
    QFutureWatcher<QByteArray> m_made;
    QTimer m_stalled;
    bool m_making = false;
};

} // namespace

ControlHandlers::Deliver ControlHandlers::deliverThrough(TypingController& typing)
{
    return [&typing](const Snippet& snippet, std::optional<TypingMode> mode, Ended ended,
                     Waiting waiting) {
        const DeliveryHandle handle = typing.deliver(snippet, mode);
        if (!handle) {
            ended(DeliveryOutcome::failed, QObject::tr("no access to send keystrokes"));
            return;
        }
        // The delivery begins on a later turn of the event loop, so neither its waits nor its
        // end can be missed. The controller tells of the waits of its current delivery.
        auto connections =
            std::make_shared<std::pair<QMetaObject::Connection, QMetaObject::Connection>>();
        if (waiting) {
            connections->second = QObject::connect(&typing, &TypingController::waitingChanged,
                                                   &typing, [&typing, handle, waiting](bool now) {
                                                       if (typing.task() == handle || !now)
                                                           waiting(now);
                                                   });
        }
        connections->first = QObject::connect(
            &typing, &TypingController::deliveryEnded, &typing,
            [handle, connections, ended = std::move(ended)](
                const DeliveryHandle& which, DeliveryOutcome outcome, const QString& reason) {
                if (which != handle)
                    return;
                QObject::disconnect(connections->first);
                QObject::disconnect(connections->second);
                ended(outcome, reason);
            });
    };
}

ControlServer::ControlServer(ControlHandlers handlers, QObject* parent)
    : QObject(parent), m_handlers(std::move(handlers)), m_pieces(std::make_shared<QThreadPool>())
{
    m_pieces->setMaxThreadCount(2);
}

ControlServer::~ControlServer()
{
    const auto waiting = std::exchange(m_waiting, {});
    for (const Pending& pending : waiting)
        pending.answer({Status::stopped, tr("Keyloom quit"), std::nullopt});
}

qsizetype ControlServer::pendingReplyBytes() const
{
    qsizetype bytes = 0;
    for (const QLocalSocket* socket : m_open)
        bytes += socket->bytesToWrite();
    return bytes;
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
    if (m_open.size() >= m_maxConnections) {
        // Idle connections give way to a new one, which may be a command waiting to be heard;
        // connections that are being answered keep their place.
        if (m_unrequested.isEmpty()) {
            qCInfo(lcControl) << "connection refused: already" << m_open.size() << "open";
            socket->abort();
            socket->deleteLater();
            return;
        }
        qCInfo(lcControl) << "idle connection closed to make room for a new one";
        delete m_unrequested.first(); // leaves both lists as it goes
    }
    m_open.append(socket);
    m_unrequested.append(socket);
    connect(socket, &QObject::destroyed, this, [this, socket] {
        m_open.removeOne(socket);
        m_unrequested.removeOne(socket);
    });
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
    const QPointer<ControlServer> self(this);
    const Answer answer = [self, peer](const Reply& reply) {
        if (peer && self)
            self->reply(peer, reply); // unless the command gave up waiting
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
            m_unrequested.removeOne(socket);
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
            const QByteArray line = std::move(*buffer);
            if (line.size() < readElsewhereBytes) {
                handle(line, answer);
                return;
            }
            // A long request (an import of many snippets) would hold up the main thread while
            // it is read: a worker reads it, and the request runs here once it has been.
            const std::shared_ptr<QThreadPool> pool = m_pieces;
            auto promise = std::make_shared<QPromise<Read>>();
            auto* watcher = new QFutureWatcher<Read>(socket);
            connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, answer] {
                watcher->deleteLater();
                handleRead(watcher->result(), answer);
            });
            watcher->setFuture(promise->future());
            pool->start([promise, line] {
                promise->start();
                promise->addResult(ControlServer::read(line));
                promise->finish();
            });
        });
    if (socket->bytesAvailable() > 0)
        emit socket->readyRead();
}

void ControlServer::reply(QLocalSocket* socket, const Reply& reply)
{
    if (reply.snippets) {
        new ReplyStream(socket, reply, m_pieces, m_idleMs);
        return;
    }
    // Out at once: the app may be quitting.
    socket->write(ControlProtocol::encode(reply));
    socket->flush();
    if (reply.status != Status::waiting)
        socket->disconnectFromServer(); // after the reply has been written
}

void ControlServer::handle(const QByteArray& line, Answer answer)
{
    handleRead({ControlProtocol::parseRequest(line), std::nullopt}, answer);
}

ControlServer::Read ControlServer::read(const QByteArray& line)
{
    Read read{ControlProtocol::parseRequest(line), std::nullopt};
    if (const auto* request = std::get_if<Request>(&read.request);
        request && request->command == Command::import)
        read.entries = SnippetTransfer::readEntries(request->snippets);
    return read;
}

void ControlServer::handleRead(Read read, const Answer& answer)
{
    if (auto* reason = std::get_if<QString>(&read.request)) {
        qCInfo(lcControl) << "request refused:" << *reason;
        answer({Status::error, *reason, std::nullopt});
        return;
    }
    run(std::get<Request>(read.request), answer, std::move(read.entries));
}

void ControlServer::run(const Request& request, const Answer& answer,
                        std::optional<std::variant<QList<SnippetTransfer::Entry>, QString>> read)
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
        auto entries = read ? std::move(*read) : SnippetTransfer::readEntries(request.snippets);
        if (auto* reason = std::get_if<QString>(&entries)) {
            answer({Status::usage, *reason, std::nullopt});
            return;
        }
        const QList<Snippet> current = m_handlers.snippets();
        QList<Snippet> added =
            SnippetTransfer::withIds(std::get<QList<SnippetTransfer::Entry>>(entries), current);
        if (m_handlers.fits && !m_handlers.fits(current + added)) {
            answer({Status::usage,
                    tr("the snippets were not added: the library would be larger than %1 MB, "
                       "the most Keyloom reads")
                        .arg(Preferences::maximumFileSize / (1024 * 1024)),
                    std::nullopt});
            return;
        }
        // Done only when the list is on disk: the command's caller may delete its file next.
        // The words are taken now, in the caller's language.
        const QString unsaved = tr("the snippets were added but could not be saved");
        m_handlers.append(std::move(added), [answer, unsaved](bool saved) {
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
    m_waiting.insert(id, Pending{answer, request.language, request.interim});
    const QPointer<ControlServer> self(this);
    m_handlers.deliver(
        *chosen, mode,
        [self, id](DeliveryOutcome outcome, const QString& reason) {
            if (!self)
                return;
            const Pending pending = self->m_waiting.take(id);
            delete pending.told;
            const Answer& waiting = pending.answer;
            if (!waiting)
                return;
            switch (outcome) {
            case DeliveryOutcome::finished:
                waiting({Status::finished, {}, std::nullopt});
                break;
            case DeliveryOutcome::stopped:
                waiting({Status::stopped, reason.isEmpty() ? tr("stopped") : reason, std::nullopt});
                break;
            case DeliveryOutcome::failed:
                waiting({Status::failed, reason, std::nullopt});
                break;
            }
        },
        [self, id](bool waiting) {
            if (self)
                self->setWaiting(id, waiting);
        });
}

void ControlServer::setWaiting(quint64 id, bool waiting)
{
    const auto it = m_waiting.find(id);
    if (it == m_waiting.end() || !it->interim || it->waiting == waiting)
        return;
    it->waiting = waiting;
    if (!waiting) {
        if (it->told)
            it->told->stop();
        return;
    }
    it->reasonsThisWait = 0;
    if (!it->told) {
        it->told = new QTimer(this);
        it->told->setSingleShot(true);
        connect(it->told, &QTimer::timeout, this, [this, id] { tellWhy(id); });
    }
    it->told->start(waitToldAfterMs);
}

void ControlServer::tellWhy(quint64 id)
{
    const auto it = m_waiting.find(id);
    if (it == m_waiting.end() || !it->waiting)
        return;
    // What it waits for may change (a key goes up and a menu of ours opens): looked at again
    // while the wait lasts, and each reason told once. A menu is seen; a held key is what else
    // it may be, so once the menu has closed, the rest of that wait is the wait noticing it.
    it->told->start(250);
    const Reason reason = m_handlers.ownMenuOpen && m_handlers.ownMenuOpen() ? ownMenu : keyHeld;
    if (reason == keyHeld && (it->reasonsThisWait & ownMenu))
        return;
    it->reasonsThisWait |= reason;
    if (it->reasonsTold & reason)
        return;
    it->reasonsTold |= reason;
    const std::shared_ptr<void> language =
        it->language && m_handlers.speak ? m_handlers.speak(*it->language) : nullptr;
    const Answer answer = it->answer; // it may go meanwhile
    answer({Status::waiting,
            reason == ownMenu ? tr("waiting for the Keyloom menu or the picker to close")
                              : tr("waiting until no key is held down"),
            std::nullopt});
}
