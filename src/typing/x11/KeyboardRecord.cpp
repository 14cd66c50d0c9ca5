// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "KeyboardRecord.h"

#include "typing/TypingLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

KeyboardRecord::KeyboardRecord(QString path, QString display)
    : m_path(std::move(path)), m_display(std::move(display))
{}

QString KeyboardRecord::defaultPath()
{
    // Qt checks the folder: ours and private, or it warns and we keep no record.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    const QFileInfo folder(runtime);
    if (!folder.isDir() || folder.ownerId() != ::getuid() ||
        (folder.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther)))
        return {};
    return QDir(runtime).filePath(QStringLiteral("keyloom-keyboard.json"));
}

void KeyboardRecord::noteBinding(unsigned keycode, Symbols symbols)
{
    if (m_changes.keys[keycode].insert(std::move(symbols)).second)
        save();
}

void KeyboardRecord::noteCapsLockReleased(bool released)
{
    if (m_changes.capsLock == released)
        return;
    m_changes.capsLock = released;
    save();
}

void KeyboardRecord::noteKeysRestored()
{
    if (m_changes.keys.empty())
        return;
    m_changes.keys.clear();
    save();
}

KeyboardRecord::Changes KeyboardRecord::takeLeftOver()
{
    Changes left;
    if (m_path.isEmpty())
        return left;
    QFile file(m_path);
    if (!file.exists())
        return left;
    const QFileInfo info(m_path);
    const bool ours = !info.isSymLink() && info.ownerId() == ::getuid();
    QByteArray bytes;
    if (ours && file.open(QIODevice::ReadOnly))
        bytes = file.read(1 << 20);
    file.close();
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    if (!ours || object.value(QLatin1String("display")).toString() != m_display)
        return left; // another display's record stays for its own next start
    // A run that is still alive (a second instance, a test launch) keeps its own record.
    const auto pid = pid_t(object.value(QLatin1String("pid")).toInteger());
    if (pid > 0 && (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH))
        return left;
    QFile::remove(m_path);
    left.capsLock = object.value(QLatin1String("capsLock")).toBool();
    const QJsonObject keys = object.value(QLatin1String("keys")).toObject();
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        bool ok = false;
        const unsigned keycode = it.key().toUInt(&ok);
        if (!ok || keycode < 8 || keycode > 255)
            continue;
        for (const QJsonValue& set : it.value().toArray()) {
            Symbols symbols;
            for (const QJsonValue& symbol : set.toArray())
                symbols.push_back(std::uint32_t(symbol.toDouble()));
            left.keys[keycode].insert(std::move(symbols));
        }
    }
    return left;
}

void KeyboardRecord::save() const
{
    if (m_path.isEmpty())
        return;
    if (m_changes.empty()) {
        QFile::remove(m_path);
        return;
    }
    QJsonObject keys;
    for (const auto& [keycode, sets] : m_changes.keys) {
        QJsonArray all;
        for (const Symbols& symbols : sets) {
            QJsonArray one;
            for (std::uint32_t symbol : symbols)
                one.append(double(symbol));
            all.append(one);
        }
        keys.insert(QString::number(keycode), all);
    }
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{QStringLiteral("display"), m_display},
                                  {QStringLiteral("pid"), qint64(::getpid())},
                                  {QStringLiteral("capsLock"), m_changes.capsLock},
                                  {QStringLiteral("keys"), keys}})
            .toJson(QJsonDocument::Compact);
    // A new private file renamed over the old one: a kill leaves either record whole.
    const QByteArray target = QFile::encodeName(m_path);
    const QByteArray temporary = target + ".new";
    ::unlink(temporary.constData());
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd < 0) {
        qCWarning(lcTyping) << "cannot write the keyboard record:" << qt_error_string(errno);
        return;
    }
    bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.constData(), target.constData()) != 0) {
        qCWarning(lcTyping) << "cannot write the keyboard record";
        ::unlink(temporary.constData());
    }
}
