// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "ControlProtocol.h"

#include "SnippetTransfer.h"
#include "library/JsonScanner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace ControlProtocol {
namespace {

const QString versionKey = QStringLiteral("version");
const QString commandKey = QStringLiteral("command");
const QString positionKey = QStringLiteral("position");
const QString titleKey = QStringLiteral("title");
const QString languageKey = QStringLiteral("language");

// A language tag or locale name ("de", "de-DE", "sr_RS@latin", "C"): short, and of the
// characters such names use.
bool isLanguageTag(const QString& tag)
{
    if (tag.isEmpty() || tag.size() > 64)
        return false;
    for (const QChar c : tag) {
        const char16_t u = c.unicode();
        const bool alphanumeric =
            (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!alphanumeric && u != '-' && u != '_' && u != '@' && u != '.')
            return false;
    }
    return true;
}
const QString snippetsKey = QStringLiteral("snippets");
const QString statusKey = QStringLiteral("status");
const QString messageKey = QStringLiteral("message");

using Command = Request::Command;
using Status = Reply::Status;

constexpr std::array<std::pair<Command, const char*>, 10> commandNames{{
    {Command::type, "type"},
    {Command::paste, "paste"},
    {Command::deliver, "deliver"},
    {Command::pick, "pick"},
    {Command::stop, "stop"},
    {Command::list, "list"},
    {Command::import, "import"},
    {Command::settings, "settings"},
    {Command::snippets, "snippets"},
    {Command::quit, "quit"},
}};

constexpr std::array<std::pair<Status, const char*>, 6> statusNames{{
    {Status::ok, "ok"},
    {Status::finished, "finished"},
    {Status::stopped, "stopped"},
    {Status::failed, "failed"},
    {Status::usage, "usage"},
    {Status::error, "error"},
}};

// Walks the JSON value at `scanner`, looking for an object that names a key twice (which
// QJsonDocument would quietly read as one): the first such key goes to `duplicate`. False when
// the text cannot be walked.
bool findDuplicateKey(JsonScanner& scanner, std::optional<QString>& duplicate, int depth = 0)
{
    if (depth > 1024)
        return false;
    if (scanner.take('{')) {
        QSet<QString> keys;
        if (scanner.take('}'))
            return true;
        do {
            QString key;
            if (!scanner.readString(key) || !scanner.take(':'))
                return false;
            if (keys.contains(key)) {
                duplicate = key;
                return true;
            }
            keys.insert(key);
            if (!findDuplicateKey(scanner, duplicate, depth + 1))
                return false;
            if (duplicate)
                return true;
        } while (scanner.take(','));
        return scanner.take('}');
    }
    if (scanner.take('[')) {
        if (scanner.take(']'))
            return true;
        do {
            if (!findDuplicateKey(scanner, duplicate, depth + 1))
                return false;
            if (duplicate)
                return true;
        } while (scanner.take(','));
        return scanner.take(']');
    }
    QByteArrayView scalar;
    return scanner.skipValue(scalar);
}

QByteArray line(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// The object of a message, after its version is checked.
std::variant<QJsonObject, QString> versionedObject(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("malformed message: %1 at byte %2")
            .arg(error.errorString())
            .arg(error.offset);
    if (!doc.isObject())
        return QStringLiteral("malformed message: not a JSON object");
    const QJsonObject object = doc.object();
    const QJsonValue v = object.value(versionKey);
    if (!v.isDouble() || v.toDouble() != std::floor(v.toDouble()))
        return QStringLiteral("malformed message: no protocol version");
    if (v.toDouble() != version)
        return QStringLiteral("protocol version %1 is not spoken here (this Keyloom speaks %2)")
            .arg(v.toDouble())
            .arg(version);
    return object;
}

} // namespace

QString excerpt(const QString& text)
{
    constexpr qsizetype length = 40;
    return text.size() <= length ? text : text.left(length) + u'…';
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + excerpt(text) + QLatin1Char('"');
}

QString socketPath(const QString& runtimeFolder)
{
    return runtimeFolder + QLatin1Char('/') + QLatin1String(socketName);
}

QString socketPath(const QString& runtimeFolder, const QString& name)
{
    return runtimeFolder + QLatin1Char('/') + name + QStringLiteral(".socket");
}

int exitCode(Reply::Status status, bool delivery)
{
    switch (status) {
    case Status::ok:
    case Status::finished:
        return 0;
    case Status::stopped:
        return 1;
    case Status::usage:
        return 2;
    case Status::failed:
        return 3;
    case Status::error:
        return delivery ? 3 : 1;
    }
    return 1;
}

QString commandName(Request::Command command)
{
    for (const auto& [c, name] : commandNames) {
        if (c == command)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<Request::Command> commandNamed(const QString& name)
{
    for (const auto& [c, n] : commandNames) {
        if (name == QLatin1String(n))
            return c;
    }
    return std::nullopt;
}

QByteArray encode(const Request& request)
{
    QJsonObject o{{versionKey, version}, {commandKey, commandName(request.command)}};
    if (request.position)
        o.insert(positionKey, *request.position);
    if (request.title)
        o.insert(titleKey, *request.title);
    if (request.command == Command::import)
        o.insert(snippetsKey, request.snippets);
    if (request.language)
        o.insert(languageKey, *request.language);
    return line(o);
}

QByteArray encode(const Reply& reply)
{
    QString status;
    for (const auto& [s, name] : statusNames) {
        if (s == reply.status)
            status = QString::fromLatin1(name);
    }
    QJsonObject o{{versionKey, version}, {statusKey, status}};
    if (!reply.message.isEmpty())
        o.insert(messageKey, reply.message);
    if (reply.snippets)
        o.insert(snippetsKey, SnippetTransfer::toJson(*reply.snippets));
    return line(o);
}

std::variant<Request, QString> parseRequest(const QByteArray& text)
{
    auto parsed = versionedObject(text);
    if (auto* reason = std::get_if<QString>(&parsed))
        return std::move(*reason);
    const QJsonObject o = std::get<QJsonObject>(std::move(parsed));

    // A key given twice would be read as one of its values; which one is not for us to guess.
    JsonScanner scanner{QByteArrayView(text)};
    std::optional<QString> duplicate;
    if (!findDuplicateKey(scanner, duplicate))
        return QStringLiteral("malformed message");
    if (duplicate)
        return QStringLiteral("malformed request: %1 is given twice").arg(quoted(*duplicate));

    const QJsonValue name = o.value(commandKey);
    if (name.isUndefined())
        return QStringLiteral("malformed request: no command");
    if (!name.isString())
        return QStringLiteral("malformed request: the command must be a string");
    const std::optional<Command> command = commandNamed(name.toString());
    if (!command)
        return QStringLiteral("unknown command %1").arg(quoted(name.toString()));

    Request request;
    request.command = *command;
    QStringList known{versionKey, commandKey, languageKey};
    if (request.isDelivery())
        known << positionKey << titleKey;
    else if (request.command == Command::import)
        known << snippetsKey;
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!known.contains(it.key()))
            return QStringLiteral("malformed request: unknown field %1 for %2")
                .arg(quoted(it.key()), name.toString());
    }

    if (const QJsonValue language = o.value(languageKey); !language.isUndefined()) {
        if (!language.isString() || !isLanguageTag(language.toString()))
            return QStringLiteral("malformed request: the language must be a language tag");
        request.language = language.toString();
    }

    if (request.isDelivery()) {
        const QJsonValue position = o.value(positionKey);
        const QJsonValue title = o.value(titleKey);
        if (position.isUndefined() == title.isUndefined())
            return QStringLiteral("malformed request: give either a position or a title");
        if (!position.isUndefined()) {
            const double p = position.toDouble(-1);
            if (!position.isDouble() || p < 1 || p > std::numeric_limits<int>::max() ||
                p != std::floor(p))
                return QStringLiteral("malformed request: the position must be a whole number "
                                      "from 1");
            request.position = int(p);
        } else if (!title.isString()) {
            return QStringLiteral("malformed request: the title must be a string");
        } else {
            request.title = title.toString();
        }
    } else if (request.command == Command::import) {
        const QJsonValue snippets = o.value(snippetsKey);
        if (!snippets.isArray())
            return QStringLiteral("malformed request: import needs a snippets array");
        request.snippets = snippets.toArray();
    }
    return request;
}

std::variant<Reply, QString> parseReply(const QByteArray& text)
{
    auto parsed = versionedObject(text);
    if (auto* reason = std::get_if<QString>(&parsed))
        return std::move(*reason);
    const QJsonObject o = std::get<QJsonObject>(std::move(parsed));

    Reply reply;
    const QString status = o.value(statusKey).toString();
    bool known = false;
    for (const auto& [s, name] : statusNames) {
        if (status == QLatin1String(name)) {
            reply.status = s;
            known = true;
        }
    }
    if (!known)
        return QStringLiteral("malformed reply: unknown status %1").arg(quoted(status));
    reply.message = o.value(messageKey).toString();
    if (o.contains(snippetsKey)) {
        reply.snippets = SnippetTransfer::fromJson(o.value(snippetsKey).toArray());
        if (!o.value(snippetsKey).isArray() || !reply.snippets)
            return QStringLiteral("malformed reply: unreadable snippet list");
    }
    return reply;
}

} // namespace ControlProtocol
