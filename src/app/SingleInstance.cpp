// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "SingleInstance.h"

#include "control/ControlClient.h"
#include "control/LocalListener.h"
#include "control/LocalTrust.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcApp, "keyloom.app", QtWarningMsg)

SingleInstance::SingleInstance(QString folder, QString name, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_name(std::move(name))
{}

SingleInstance::~SingleInstance()
{
    delete m_server; // the socket goes before the lock that guards it
    m_server = nullptr;
}

QString SingleInstance::runtimeFolder()
{
    return LocalTrust::runtimeFolder();
}

QString SingleInstance::lockPath() const
{
    return m_folder + QLatin1Char('/') + m_name + QStringLiteral(".lock");
}

QString SingleInstance::socketPath() const
{
    return ControlProtocol::socketPath(m_folder, m_name);
}

bool SingleInstance::claim(bool showRunning)
{
    if (m_folder.isEmpty())
        return true; // nowhere safe to meet: run alone rather than not at all

    // The folder may have been chosen a while ago: it must still be private.
    if (const QString why = LocalTrust::whyNotPrivate(m_folder); !why.isEmpty()) {
        qCWarning(lcApp).noquote() << "no single instance:" << m_folder << "is" << why;
        return true;
    }
    m_lock = std::make_unique<QLockFile>(lockPath());
    m_lock->setStaleLockTime(0); // a lock whose process is gone is stale, however young
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        if (showRunning)
            handOver();
        return false;
    }

    // A socket left by a process that died is replaced: we hold the lock.
    m_server = new LocalListener(this);
    if (!m_server->listen(socketPath())) {
        qCWarning(lcApp) << "cannot listen for later launches:" << m_server->errorString();
        delete m_server;
        m_server = nullptr;
    }
    return true;
}

bool SingleInstance::handOver()
{
    // The running instance may still be starting: give it a moment to listen.
    QDeadlineTimer deadline(3000);
    ControlProtocol::Request request;
    request.command = ControlProtocol::Request::Command::snippets;
    while (!deadline.hasExpired()) {
        const ControlClient::Exchange exchange =
            ControlClient::send(socketPath(), request, 500, 3000);
        if (exchange.impostor) {
            qCWarning(lcApp).noquote() << exchange.error;
            return false;
        }
        if (exchange.reached)
            return exchange.reply.has_value();
        QThread::msleep(50);
    }
    qCWarning(lcApp) << "another Keyloom holds the lock but does not answer";
    return false;
}
