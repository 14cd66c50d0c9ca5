// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QLocalSocket;
class QSocketNotifier;

// A listening local socket that stays open whatever happens to one connection: when accepting
// fails (out of file descriptors, say), it pauses and tries again later instead of giving up
// the socket. The file is readable and writable by its owner only.
class LocalListener : public QObject
{
    Q_OBJECT
public:
    explicit LocalListener(QObject* parent = nullptr);
    // Stops listening and removes the socket file.
    ~LocalListener() override;

    // Listens at `path`, replacing a socket file a dead process left there (the caller makes
    // sure none is alive, by holding the lock). False, with errorString(), on failure.
    bool listen(const QString& path);
    bool isListening() const { return m_fd >= 0; }
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }

    // How long accepting pauses after it failed for want of resources.
    void setRetryInterval(int ms) { m_retry.setInterval(ms); }

signals:
    // A new connection, whoever made it; the receiver owns `socket`.
    void connected(QLocalSocket* socket);

private:
    void acceptPending();

    int m_fd = -1;
    QString m_path;
    QString m_error;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_retry;
    bool m_starved = false; // said once until a connection is accepted again
};
