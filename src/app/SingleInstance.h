// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One Keyloom per user session. The first process holds a lock in the user's private runtime
// folder and listens on the control socket there (only the user's own connections); a later
// launch finds the lock taken, asks the running process to open its "Snippets" window, and exits.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // `folder` must be private to the user (XDG_RUNTIME_DIR, or runtimeFolder()).
    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The user's runtime folder: $XDG_RUNTIME_DIR, else a 0700 folder of ours under /tmp that
    // belongs to this user. Empty when no safe folder can be had.
    static QString runtimeFolder();

    // True when this process is now the running instance; false when another one is (it has
    // been asked to open its window, when `showRunning` is true) or the handover failed.
    bool claim(bool showRunning = true);

    // The control socket's server once claim() succeeded (nullptr otherwise): its connections
    // are the control server's to answer.
    QLocalServer* server() const { return m_server; }

private:
    bool handOver();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
