// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "SingleInstance.h"

#include "control/ControlClient.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcApp, "keyloom.app", QtWarningMsg)

namespace {
QString socketPath(const QString& folder)
{
    return ControlProtocol::socketPath(folder);
}
} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder))
{}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::runtimeFolder()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg) && QFileInfo(xdg).isDir())
        return xdg;

    // A folder of our own: it must be ours and closed to others, or someone else could
    // answer in our place.
    const QString path =
        QDir::tempPath() + QStringLiteral("/keyloom-%1").arg(static_cast<qulonglong>(getuid()));
    ::mkdir(QFile::encodeName(path).constData(), 0700);
    struct stat st
    {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != getuid() || (st.st_mode & 077) != 0) {
        qCWarning(lcApp) << "no private runtime folder at" << path;
        return {};
    }
    return path;
}

bool SingleInstance::claim(bool showRunning)
{
    if (m_folder.isEmpty())
        return true; // nowhere safe to meet: run alone rather than not at all

    m_lock = std::make_unique<QLockFile>(m_folder + QStringLiteral("/keyloom.lock"));
    m_lock->setStaleLockTime(0); // a lock whose process is gone is stale, however young
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        if (showRunning)
            handOver();
        return false;
    }

    const QString path = socketPath(m_folder);
    QLocalServer::removeServer(path); // left by a process that died; we hold the lock
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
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
            ControlClient::send(socketPath(m_folder), request, 500, 3000);
        if (exchange.reached)
            return exchange.reply.has_value();
        QThread::msleep(50);
    }
    qCWarning(lcApp) << "another Keyloom holds the lock but does not answer";
    return false;
}
