// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "LocalTrust.h"

#include "ControlLog.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

QString LocalTrust::whyNotPrivate(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return QStringLiteral("not an absolute path");
    struct stat st
    {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("not a folder");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("owned by user %1").arg(static_cast<qulonglong>(st.st_uid));
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("writable by others (mode %1)")
            .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

QString LocalTrust::fallbackFolder()
{
    return QDir::tempPath() +
           QStringLiteral("/keyloom-%1").arg(static_cast<qulonglong>(::geteuid()));
}

QString LocalTrust::runtimeFolder(const QString& fallback)
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty()) {
        const QString why = whyNotPrivate(xdg);
        if (why.isEmpty())
            return xdg;
        qCWarning(lcControl).noquote()
            << "XDG_RUNTIME_DIR" << xdg << "is not private (" + why + "); using" << fallback;
    }
    // Made by us, or left by an earlier run: either way it must be ours and closed to others.
    ::mkdir(QFile::encodeName(fallback).constData(), 0700);
    const QString why = whyNotPrivate(fallback);
    struct stat st
    {};
    if (!why.isEmpty() || ::lstat(QFile::encodeName(fallback).constData(), &st) != 0 ||
        (st.st_mode & 077) != 0) {
        qCWarning(lcControl).noquote()
            << "no private runtime folder:" << fallback
            << "is not private (" + (why.isEmpty() ? QStringLiteral("open to others") : why) + ")";
        return {};
    }
    return fallback;
}

std::optional<uid_t> LocalTrust::peerUid(int fd)
{
    struct ucred credentials
    {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

bool LocalTrust::isOwnPeer(int fd)
{
    const std::optional<uid_t> uid = peerUid(fd);
    return uid && *uid == ::geteuid();
}
