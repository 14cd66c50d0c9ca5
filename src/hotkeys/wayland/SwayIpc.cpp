// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "SwayIpc.h"

#include "hotkeys/HotKeysLog.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QtEndian>

namespace {
constexpr char magic[] = "i3-ipc";
constexpr int headerSize = 6 + 4 + 4;
constexpr int timeoutMs = 1000;
} // namespace

std::unique_ptr<SwayIpc> SwayIpc::connect(const QString& socketPath)
{
    const QString path = socketPath.isEmpty() ? qEnvironmentVariable("SWAYSOCK") : socketPath;
    if (path.isEmpty())
        return nullptr;
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(path);
    if (!socket->waitForConnected(timeoutMs)) {
        qCInfo(lcHotKeys) << "sway IPC socket does not answer";
        return nullptr;
    }
    return std::unique_ptr<SwayIpc>(new SwayIpc(std::move(socket)));
}

SwayIpc::SwayIpc(std::unique_ptr<QLocalSocket> socket) : m_socket(std::move(socket)) {}

SwayIpc::~SwayIpc() = default;

std::optional<QJsonDocument> SwayIpc::request(Message type, const QByteArray& payload)
{
    if (m_socket->state() != QLocalSocket::ConnectedState)
        return std::nullopt;
    QByteArray message(magic, 6);
    quint32 fields[2] = {qToLittleEndian(quint32(payload.size())), qToLittleEndian(quint32(type))};
    // sway speaks the host's byte order; every platform we build for is little-endian.
    message.append(reinterpret_cast<const char*>(fields), sizeof fields);
    message.append(payload);
    m_socket->write(message);
    if (!m_socket->waitForBytesWritten(timeoutMs))
        return std::nullopt;

    QByteArray reply;
    auto readAtLeast = [&](qsizetype size) {
        while (reply.size() < size) {
            if (m_socket->bytesAvailable() == 0 && !m_socket->waitForReadyRead(timeoutMs))
                return false;
            reply += m_socket->read(size - reply.size());
        }
        return true;
    };
    if (!readAtLeast(headerSize) || !reply.startsWith(magic))
        return std::nullopt;
    const quint32 length = qFromLittleEndian<quint32>(reply.constData() + 6);
    if (length > 64 * 1024 * 1024 || !readAtLeast(headerSize + qsizetype(length)))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply.mid(headerSize), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

bool SwayIpc::run(const QString& command)
{
    const auto reply = request(Message::runCommand, command.toUtf8());
    if (!reply || !reply->isArray())
        return false;
    const QJsonArray results = reply->array();
    for (const auto& result : results) {
        if (!result.toObject().value(QLatin1String("success")).toBool()) {
            qCInfo(lcHotKeys).noquote()
                << "sway refused a command:"
                << result.toObject().value(QLatin1String("error")).toString();
            return false;
        }
    }
    return !results.isEmpty();
}

std::optional<qint64> SwayIpc::focusedContainer()
{
    const auto reply = request(Message::getSeats);
    if (!reply || !reply->isArray() || reply->array().isEmpty())
        return std::nullopt;
    const QJsonValue focus = reply->array().first().toObject().value(QLatin1String("focus"));
    if (!focus.isDouble())
        return std::nullopt;
    return qint64(focus.toDouble());
}

QString SwayIpc::config()
{
    const auto reply = request(Message::getConfig);
    if (!reply || !reply->isObject())
        return {};
    return reply->object().value(QLatin1String("config")).toString();
}
