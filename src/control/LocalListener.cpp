// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "LocalListener.h"

#include "ControlLog.h"

#include <QFile>
#include <QLocalSocket>
#include <QMetaMethod>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

LocalListener::LocalListener(QObject* parent) : QObject(parent)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(200);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (m_notifier)
            m_notifier->setEnabled(true);
        acceptPending();
    });
}

LocalListener::~LocalListener()
{
    if (m_fd < 0)
        return;
    delete m_notifier;
    ::close(m_fd);
    ::unlink(QFile::encodeName(m_path).constData());
}

bool LocalListener::listen(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (m_fd >= 0 || name.size() >= qsizetype(sizeof address.sun_path)) {
        m_error = m_fd >= 0 ? QStringLiteral("already listening")
                            : QStringLiteral("socket path too long: %1").arg(path);
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));

    // Only a socket is replaced: anything else at the path is not ours to remove.
    struct stat st
    {};
    if (::lstat(name.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(name.constData());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        m_error = systemError(errno);
        return false;
    }
    // The file is created without access for anyone else from the start.
    const mode_t mask = ::umask(0177);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const int bindError = errno;
    ::umask(mask);
    if (!bound || ::listen(fd, SOMAXCONN) != 0) {
        m_error = systemError(bound ? errno : bindError);
        ::close(fd);
        if (bound)
            ::unlink(name.constData());
        return false;
    }
    m_fd = fd;
    m_path = path;
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalListener::acceptPending);
    return true;
}

void LocalListener::acceptPending()
{
    // A bounded batch, so that a flood of connections does not hold up the event loop.
    for (int i = 0; i < 64 && m_fd >= 0; ++i) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED)
                continue;
            if (error == EAGAIN || error == EWOULDBLOCK)
                return;
            // Out of descriptors or memory: the connection waits in the backlog until some are
            // free again. The notifier would fire at once, so it rests until then.
            if (!m_retry.isActive() && !m_starved)
                qCWarning(lcControl).noquote()
                    << "cannot accept a connection now:" << systemError(error);
            m_starved = true;
            m_notifier->setEnabled(false);
            m_retry.start();
            return;
        }
        m_starved = false;
        if (!isSignalConnected(QMetaMethod::fromSignal(&LocalListener::connected))) {
            ::close(fd); // nobody to serve it
            continue;
        }
        auto* socket = new QLocalSocket;
        if (!socket->setSocketDescriptor(qintptr(fd), QLocalSocket::ConnectedState,
                                         QIODevice::ReadWrite)) {
            delete socket;
            ::close(fd);
            continue;
        }
        emit connected(socket);
    }
}
