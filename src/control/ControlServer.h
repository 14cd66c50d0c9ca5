// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "ControlProtocol.h"
#include "SnippetTransfer.h"
#include "library/TypingSettings.h"
#include "typing/DeliveryOutcome.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class LocalListener;
class QLocalSocket;
class QThreadPool;
class QTimer;
class TypingController;

// What the running app does for each command. The app fills this in; the server only calls it.
struct ControlHandlers
{
    using Ended = std::function<void(DeliveryOutcome outcome, const QString& reason)>;
    // True while the delivery waits for the keyboard (a key held, a menu of ours open), false
    // once it goes on.
    using Waiting = std::function<void(bool waiting)>;
    using Deliver = std::function<void(const Snippet& snippet, std::optional<TypingMode> mode,
                                       Ended ended, Waiting waiting)>;

    // The snippet list, in order.
    std::function<QList<Snippet>()> snippets;
    // Appends snippets (their ids are already unique) and calls `saved` once, perhaps later: true
    // once they are safely on disk, false when they could not be written.
    std::function<void(const QList<Snippet>& snippets, std::function<void(bool saved)> saved)>
        append;
    // Starts delivering `snippet` (`mode` overrides the configured one) and calls `ended` once,
    // when the delivery has ended, also when it never started; `waiting` as it waits and goes on.
    Deliver deliver;
    std::function<void()> stop;
    // As the picker hot key: opens the picker, or closes it when it is open.
    std::function<void()> pick;
    // "snippets" or "settings".
    std::function<void(const QString& windowId)> openWindow;
    std::function<void()> quit;
    // Makes messages come in `language` (a request's tag) while the returned object lives;
    // without it, replies come in the app's own language.
    std::function<std::shared_ptr<void>(const QString& language)> speak;
    // Optional: true while a Keyloom menu or the picker has the keyboard, which a waiting
    // delivery then waits for (otherwise it waits for a key to be released).
    std::function<bool()> ownMenuOpen;
    // Optional: false when `snippets` as the whole list would make the stored file too large to
    // be read back; an import that would is refused whole.
    std::function<bool(const QList<Snippet>& snippets)> fits;

    // `deliver` over a typing controller: a delivery the controller refuses to start has
    // failed; one it starts ends when the controller reports its end.
    static Deliver deliverThrough(TypingController& typing);
};

// Answers the requests that arrive on a local socket: one request line per connection, one
// reply line, then the connection is closed. A delivery's reply waits until it has ended; one
// that asked for interim replies is told why it waits, once per reason, when it has waited a
// moment. A request that cannot be read, or is larger than the protocol allows, gets an error
// reply.
// Connections of other users' processes are closed unanswered; so are connections that have not
// sent a whole request within the idle time, and those whose reader has not taken any of its
// reply for as long. At the cap, a new connection takes the place of the one that has waited
// longest without sending a request; when every one has sent its request, it is closed.
// A snippet list goes out in pieces, each made on a worker thread from the list as it was when
// asked for, and the next only once the reader has taken most of the last: a reader that does
// not read costs about two pieces, and the main thread only hands them on.
// Main thread only.
class ControlServer : public QObject
{
    Q_OBJECT
public:
    using Answer = std::function<void(const ControlProtocol::Reply& reply)>;

    explicit ControlServer(ControlHandlers handlers, QObject* parent = nullptr);
    // Deliveries still waiting for their end are answered "stopped": Keyloom is going away.
    ~ControlServer() override;

    inline static constexpr int defaultMaxConnections = 64;
    inline static constexpr int defaultIdleMs = 10000;
    // A delivery that has waited this long is told why (the short waits between keystrokes not).
    inline static constexpr int waitToldAfterMs = 300;
    // The size of the pieces a reply goes out in.
    inline static constexpr qsizetype pieceBytes = 64 * 1024;

    // Serves the connections `listener` accepts from now on.
    void listen(LocalListener* listener);
    // Serves one connection (the server owns it).
    void accept(QLocalSocket* socket);

    // How many connections are served at once, and how long one may take to send its request
    // (or its reader to take any of a reply).
    void setLimits(int maxConnections, int idleMs);
    int connectionCount() const { return int(m_open.size()); }
    // Reply bytes made but not yet taken by their readers, over all connections.
    qsizetype pendingReplyBytes() const;

    // Handles one request line (without its newline); `answer` runs once with the final reply,
    // perhaps later, after any interim ones (status waiting) the request asked for.
    void handle(const QByteArray& line, Answer answer);
    // Requests at least this long (imports) arriving on a connection are read and checked on a
    // worker; the main thread only runs them.
    inline static constexpr qsizetype readElsewhereBytes = 64 * 1024;

private:
    struct Pending
    {
        Answer answer;
        std::optional<QString> language;
        bool interim = false;
        bool waiting = false;
        QTimer* told = nullptr; // runs while the delivery waits; says why when it fires
        unsigned reasonsTold = 0;
        unsigned reasonsThisWait = 0;
    };

    // A request read and checked: its import entries too, when they have been read already.
    struct Read
    {
        std::variant<ControlProtocol::Request, QString> request;
        std::optional<std::variant<QList<SnippetTransfer::Entry>, QString>> entries;
    };
    static Read read(const QByteArray& line);
    void handleRead(Read read, const Answer& answer);
    void run(const ControlProtocol::Request& request, const Answer& answer,
             std::optional<std::variant<QList<SnippetTransfer::Entry>, QString>> entries = {});
    void deliver(const ControlProtocol::Request& request, const Answer& answer);
    void setWaiting(quint64 id, bool waiting);
    void tellWhy(quint64 id);
    void reply(QLocalSocket* socket, const ControlProtocol::Reply& reply);

    ControlHandlers m_handlers;
    // Deliveries still running, by a number of their own.
    QHash<quint64, Pending> m_waiting;
    quint64 m_lastWaiting = 0;
    // Every connection being served, and of those the ones that have not sent their request yet,
    // the oldest first.
    QList<QLocalSocket*> m_open;
    QList<QLocalSocket*> m_unrequested;
    int m_maxConnections = defaultMaxConnections;
    int m_idleMs = defaultIdleMs;
    // Makes the pieces of snippet lists; shared with the replies still going out.
    std::shared_ptr<QThreadPool> m_pieces;
};
