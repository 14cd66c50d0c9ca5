// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "SwayFocusWatch.h"

#include "hotkeys/HotKeysLog.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTimer>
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
    std::vector<Answer> none;
    if (!watch->takeMessages(none))
        return nullptr;
    // Events are taken as they come, so nothing piles up between deliveries.
    SwayFocusWatch* self = watch.get();
    QObject::connect(self->m_socket.get(), &QLocalSocket::readyRead, self->m_socket.get(),
                     [self] { self->read(); });
    QObject::connect(self->m_socket.get(), &QLocalSocket::disconnected, self->m_socket.get(),
                     [self] { self->lose(); });
    self->m_unanswered = std::make_unique<QTimer>();
    self->m_unanswered->setSingleShot(true);
    QObject::connect(self->m_unanswered.get(), &QTimer::timeout, self->m_socket.get(), [self] {
        qCInfo(lcHotKeys) << "sway left a question about the focus unanswered";
        self->lose();
    });
    return watch;
}

SwayFocusWatch::SwayFocusWatch(std::unique_ptr<QLocalSocket> socket) : m_socket(std::move(socket))
{}

SwayFocusWatch::~SwayFocusWatch()
{
    // Questions still open are never answered: their askers are going too.
    m_questions.clear();
    if (m_socket)
        m_socket->disconnect();
}

std::optional<qint64> SwayFocusWatch::focused()
{
    if (m_lost)
        return std::nullopt;
    // What sway has written so far, without waiting for more.
    while (m_socket->waitForReadyRead(0)) {
    }
    if (!read())
        return std::nullopt;
    return m_focus;
}

void SwayFocusWatch::ask(Answer answer)
{
    if (m_lost || m_socket->state() != QLocalSocket::ConnectedState) {
        QTimer::singleShot(0, m_socket.get(),
                           [answer = std::move(answer)] { answer(std::nullopt); });
        return;
    }
    m_questions.push_back(std::move(answer));
    m_socket->write(message(getSeats, {}));
    m_socket->flush();
    if (!m_unanswered->isActive())
        m_unanswered->start(timeoutMs);
}

bool SwayFocusWatch::read()
{
    if (m_lost)
        return false;
    m_buffer += m_socket->readAll();
    std::vector<Answer> answered;
    const bool ok = takeMessages(answered);
    if (m_questions.empty())
        m_unanswered->stop();
    else if (!answered.empty())
        m_unanswered->start(timeoutMs);
    // Called once the stream is read, so an answer may ask again.
    const std::optional<qint64> focus = m_focus;
    for (Answer& answer : answered)
        answer(focus);
    if (!ok || m_socket->state() != QLocalSocket::ConnectedState) {
        lose();
        return false;
    }
    return true;
}

void SwayFocusWatch::lose()
{
    if (m_lost)
        return;
    qCInfo(lcHotKeys) << "lost sway's focus events";
    m_lost = true;
    m_focus.reset();
    if (m_unanswered)
        m_unanswered->stop();
    std::deque<Answer> open = std::move(m_questions);
    m_questions.clear();
    for (Answer& answer : open)
        answer(std::nullopt);
}

bool SwayFocusWatch::takeMessages(std::vector<Answer>& answered)
{
    bool bad = false;
    while (const auto event = take(m_buffer, bad)) {
        if (event->type == getSeats) {
            // The answer to the oldest question: the focus as sway had it then.
            const QJsonValue focus = event->array.first().toObject().value(QLatin1String("focus"));
            if (focus.isDouble())
                m_focus = qint64(focus.toDouble());
            if (!m_questions.empty()) {
                answered.push_back(std::move(m_questions.front()));
                m_questions.pop_front();
            }
            continue;
        }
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
