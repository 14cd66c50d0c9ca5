// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "SwayFocusWatch.h"

#include "hotkeys/HotKeysLog.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QtEndian>

namespace {
constexpr char magic[] = "i3-ipc";
constexpr int headerSize = 6 + 4 + 4;
constexpr int timeoutMs = 1000;
constexpr quint32 subscribe = 2;
constexpr quint32 getSeats = 101;
constexpr quint32 workspaceEvent = 0x80000000;
constexpr quint32 windowEvent = 0x80000003;

QByteArray message(quint32 type, const QByteArray& payload)
{
    QByteArray bytes(magic, 6);
    // sway speaks the host's byte order; every platform we build for is little-endian.
    const quint32 fields[2] = {qToLittleEndian(quint32(payload.size())), qToLittleEndian(type)};
    bytes.append(reinterpret_cast<const char*>(fields), sizeof fields);
    return bytes + payload;
}

struct Message
{
    quint32 type;
    QJsonObject object;
    QJsonArray array;
};

// The first complete message of `buffer`, taken out of it; nullopt while it is incomplete.
// `bad` is set when the bytes are not sway's protocol.
std::optional<Message> take(QByteArray& buffer, bool& bad)
{
    if (buffer.size() < headerSize)
        return std::nullopt;
    if (!buffer.startsWith(magic)) {
        bad = true;
        return std::nullopt;
    }
    const quint32 length = qFromLittleEndian<quint32>(buffer.constData() + 6);
    const quint32 type = qFromLittleEndian<quint32>(buffer.constData() + 10);
    if (length > 64 * 1024 * 1024) {
        bad = true;
        return std::nullopt;
    }
    if (buffer.size() < headerSize + qsizetype(length))
        return std::nullopt;
    const QJsonDocument document =
        QJsonDocument::fromJson(buffer.mid(headerSize, qsizetype(length)));
    buffer.remove(0, headerSize + qsizetype(length));
    return Message{type, document.object(), document.array()};
}
} // namespace

std::unique_ptr<SwayFocusWatch> SwayFocusWatch::connect(const QString& socketPath)
{
    const QString path = socketPath.isEmpty() ? qEnvironmentVariable("SWAYSOCK") : socketPath;
    if (path.isEmpty())
        return nullptr;
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(path);
    if (!socket->waitForConnected(timeoutMs))
        return nullptr;
    // Subscribe, then ask for the focus: the answer is newer than any event before it, and
    // every event after it is newer than the answer.
    socket->write(message(subscribe, R"(["window","workspace"])"));
    socket->write(message(getSeats, {}));
    if (!socket->waitForBytesWritten(timeoutMs))
        return nullptr;
    std::unique_ptr<SwayFocusWatch> watch(new SwayFocusWatch(std::move(socket)));
    const QDeadlineTimer deadline(timeoutMs);
    bool subscribed = false;
    bool bad = false;
    while (!watch->m_focus) {
        while (const auto reply = take(watch->m_buffer, bad)) {
            if (reply->type == subscribe) {
                subscribed = reply->object.value(QLatin1String("success")).toBool();
            } else if (reply->type == getSeats) {
                const QJsonValue focus =
                    reply->array.first().toObject().value(QLatin1String("focus"));
                if (!subscribed || !focus.isDouble()) {
                    qCInfo(lcHotKeys) << "sway does not tell the focus; it is asked per keystroke";
                    return nullptr;
                }
                watch->m_focus = qint64(focus.toDouble());
                break;
            }
        }
        if (watch->m_focus)
            break;
        if (bad || deadline.hasExpired() ||
            !watch->m_socket->waitForReadyRead(int(deadline.remainingTime())))
            return nullptr;
        watch->m_buffer += watch->m_socket->readAll();
    }
    // Events that came along with the answer are newer than it.
    if (!watch->takeMessages())
        return nullptr;
    // Between deliveries the events are taken as they come, so nothing piles up.
    SwayFocusWatch* self = watch.get();
    QObject::connect(self->m_socket.get(), &QLocalSocket::readyRead, self->m_socket.get(), [self] {
        self->m_buffer += self->m_socket->readAll();
        self->m_lost = self->m_lost || !self->takeMessages();
    });
    return watch;
}

SwayFocusWatch::SwayFocusWatch(std::unique_ptr<QLocalSocket> socket) : m_socket(std::move(socket))
{}

SwayFocusWatch::~SwayFocusWatch() = default;

std::optional<qint64> SwayFocusWatch::focused()
{
    if (m_lost)
        return std::nullopt;
    // What sway has written so far, without waiting for more.
    while (m_socket->waitForReadyRead(0))
        m_buffer += m_socket->readAll();
    m_buffer += m_socket->readAll();
    if (!takeMessages() || m_socket->state() != QLocalSocket::ConnectedState) {
        qCInfo(lcHotKeys) << "lost sway's focus events";
        m_lost = true;
        return std::nullopt;
    }
    return m_focus;
}

bool SwayFocusWatch::takeMessages()
{
    bool bad = false;
    while (const auto event = take(m_buffer, bad)) {
        const QString change = event->object.value(QLatin1String("change")).toString();
        if (change != QLatin1String("focus") && change != QLatin1String("close"))
            continue;
        const char* node = event->type == windowEvent      ? "container"
                           : event->type == workspaceEvent ? "current"
                                                           : nullptr;
        if (!node)
            continue;
        const QJsonValue id = event->object.value(QLatin1String(node)).toObject().value("id");
        if (change == QLatin1String("focus") && id.isDouble())
            m_focus = qint64(id.toDouble());
        // The focused window closed: until sway names the next one, nothing has the keyboard
        // that we know of.
        else if (change == QLatin1String("close") && event->type == windowEvent && id.isDouble() &&
                 m_focus == qint64(id.toDouble()))
            m_focus = -1;
    }
    return !bad;
}
