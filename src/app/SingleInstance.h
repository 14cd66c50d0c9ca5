// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class LocalListener;

// One Keyloom per user session. The first process holds a lock in the user's private runtime
// folder and listens on the control socket there (only the user's own connections); a later
// launch finds the lock taken, asks the running process to open its "Snippets" window, and exits.
// The lock and the socket are named after `name`: a test launch takes names of its own, so that
// it never meets the user's Keyloom.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // `folder` must be private to the user (runtimeFolder()).
    explicit SingleInstance(QString folder, QString name = QStringLiteral("keyloom"),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // The user's runtime folder: $XDG_RUNTIME_DIR when it is private to the user, else a 0700
    // folder of ours under /tmp that belongs to this user. Empty when no safe folder can be had.
    static QString runtimeFolder();

    QString lockPath() const;
    QString socketPath() const;

    // True when this process is now the running instance; false when another one is (it has
    // been asked to open its window, when `showRunning` is true) or the handover failed.
    bool claim(bool showRunning = true);

    // The control socket's server once claim() succeeded (nullptr otherwise): its connections
    // are the control server's to answer.
    LocalListener* server() const { return m_server; }

private:
    bool handOver();

    QString m_folder;
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    LocalListener* m_server = nullptr;
};
