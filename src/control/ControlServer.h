// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "ControlProtocol.h"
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
class TypingController;

// What the running app does for each command. The app fills this in; the server only calls it.
struct ControlHandlers
{
    using Ended = std::function<void(DeliveryOutcome outcome, const QString& reason)>;
    using Deliver =
        std::function<void(const Snippet& snippet, std::optional<TypingMode> mode, Ended ended)>;

    // The snippet list, in order.
    std::function<QList<Snippet>()> snippets;
    // Appends snippets (their ids are already unique) and calls `saved` once, perhaps later: true
    // once they are safely on disk, false when they could not be written.
    std::function<void(const QList<Snippet>& snippets, std::function<void(bool saved)> saved)>
        append;
    // Starts delivering `snippet` (`mode` overrides the configured one) and calls `ended` once,
    // when the delivery has ended, also when it never started.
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

    // `deliver` over a typing controller: a delivery the controller refuses to start has
    // failed; one it starts ends when the controller reports its end.
    static Deliver deliverThrough(TypingController& typing);
};

// Answers the requests that arrive on a local socket: one request line per connection, one
// reply line, then the connection is closed. A delivery's reply waits until it has ended.
// A request that cannot be read, or is larger than the protocol allows, gets an error reply.
// Connections of other users' processes are closed unanswered; so are connections beyond a
// cap, and connections that have not sent a whole request within the idle time.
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

    // Serves the connections `listener` accepts from now on.
    void listen(LocalListener* listener);
    // Serves one connection (the server owns it).
    void accept(QLocalSocket* socket);

    // How many connections are served at once, and how long one may take to send its request.
    void setLimits(int maxConnections, int idleMs);
    int connectionCount() const { return m_connections; }

    // Handles one request line (without its newline); `answer` runs once, perhaps later.
    void handle(const QByteArray& line, Answer answer);

private:
    void run(const ControlProtocol::Request& request, const Answer& answer);
    void deliver(const ControlProtocol::Request& request, const Answer& answer);

    ControlHandlers m_handlers;
    // Answers of deliveries still running, by a number of their own.
    QHash<quint64, Answer> m_waiting;
    quint64 m_lastWaiting = 0;
    int m_connections = 0;
    int m_maxConnections = defaultMaxConnections;
    int m_idleMs = defaultIdleMs;
};
