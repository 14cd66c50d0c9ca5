// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "ControlProtocol.h"

#include "SnippetTransfer.h"
#include "library/JsonScanner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>

#include <algorithm>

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
const QString interimKey = QStringLiteral("interim");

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

constexpr std::array<std::pair<Status, const char*>, 7> statusNames{{
    {Status::ok, "ok"},
    {Status::finished, "finished"},
    {Status::stopped, "stopped"},
    {Status::failed, "failed"},
    {Status::usage, "usage"},
    {Status::error, "error"},
    {Status::waiting, "waiting"},
}};

QString statusName(Status status)
{
    for (const auto& [s, name] : statusNames) {
        if (s == status)
            return QString::fromLatin1(name);
    }
    return {};
}

// Appends `text` from `offset` as the inside of a JSON string, as QJsonDocument writes it
// (UTF-8; the quote, the backslash and control characters escaped; a lone surrogate as \u
// escape), until `out` holds `limit` bytes or the text ends. A surrogate pair is never cut.
void appendEscaped(QByteArray& out, QStringView text, qsizetype& offset, qsizetype limit)
{
    static constexpr char hex[] = "0123456789abcdef";
    const char16_t* const units = text.utf16();
    const qsizetype size = text.size();
    qsizetype at = out.size();
    // Every unit below takes at most 6 bytes (a \u escape; a pair takes 4 for two units).
    out.resize(std::max(at, limit) + 8);
    char* const buffer = out.data();
    qsizetype i = offset;
    while (i < size && at < limit) {
        const char16_t u = units[i++];
        if (u < 0x80) {
            if (u >= 0x20 && u != u'"' && u != u'\\') {
                buffer[at++] = char(u);
                continue;
            }
            buffer[at++] = '\\';
            switch (u) {
            case u'"':
                buffer[at++] = '"';
                break;
            case u'\\':
                buffer[at++] = '\\';
                break;
            case 0x08:
                buffer[at++] = 'b';
                break;
            case 0x0c:
                buffer[at++] = 'f';
                break;
            case 0x0a:
                buffer[at++] = 'n';
                break;
            case 0x0d:
                buffer[at++] = 'r';
                break;
            case 0x09:
                buffer[at++] = 't';
                break;
            default:
                buffer[at++] = 'u';
                buffer[at++] = '0';
                buffer[at++] = '0';
                buffer[at++] = hex[(u >> 4) & 0xf];
                buffer[at++] = hex[u & 0xf];
            }
        } else if (u < 0x800) {
            buffer[at++] = char(0xc0 | (u >> 6));
            buffer[at++] = char(0x80 | (u & 0x3f));
        } else if (!QChar::isSurrogate(u)) {
            buffer[at++] = char(0xe0 | (u >> 12));
            buffer[at++] = char(0x80 | ((u >> 6) & 0x3f));
            buffer[at++] = char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && i < size && QChar::isLowSurrogate(units[i])) {
            const char32_t c = QChar::surrogateToUcs4(u, units[i++]);
            buffer[at++] = char(0xf0 | (c >> 18));
            buffer[at++] = char(0x80 | ((c >> 12) & 0x3f));
            buffer[at++] = char(0x80 | ((c >> 6) & 0x3f));
            buffer[at++] = char(0x80 | (c & 0x3f));
        } else {
            buffer[at++] = '\\';
            buffer[at++] = 'u';
            buffer[at++] = hex[u >> 12];
            buffer[at++] = hex[(u >> 8) & 0xf];
            buffer[at++] = hex[(u >> 4) & 0xf];
            buffer[at++] = hex[u & 0xf];
        }
    }
    out.truncate(at);
    offset = i;
}

QByteArray escaped(const QString& text)
{
    QByteArray out;
    qsizetype offset = 0;
    while (offset < text.size())
        appendEscaped(out, text, offset, out.size() + 65536);
    return out;
}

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
    if (text.size() <= length)
        return text;
    // Never half a character: a cut pair would come back as a lone surrogate.
    const qsizetype cut = text.at(length - 1).isHighSurrogate() ? length - 1 : length;
    return text.left(cut) + u'…';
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
    case Status::waiting: // never a final reply: the connection broke before one came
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
    if (request.interim)
        o.insert(interimKey, true);
    if (request.command == Command::import)
        o.insert(snippetsKey, request.snippets);
    if (request.language)
        o.insert(languageKey, *request.language);
    return line(o);
}

QByteArray encode(const Reply& reply)
{
    QJsonObject o{{versionKey, version}, {statusKey, statusName(reply.status)}};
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
        known << positionKey << titleKey << interimKey;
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

    if (const QJsonValue interim = o.value(interimKey); !interim.isUndefined()) {
        if (!interim.isBool())
            return QStringLiteral("malformed request: interim must be true or false");
        request.interim = interim.toBool();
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

ReplyWriter::ReplyWriter(Reply reply) : m_reply(std::move(reply)) {}

QByteArray ReplyWriter::next(qsizetype bytes)
{
    // Without a list the line is short: whole, at once. With one, the keys in QJsonDocument's
    // order (message, snippets, status, version; in each snippet id, text, title), so that the
    // pieces add up to what encode() gives.
    QByteArray out;
    if (m_part == Part::done)
        return out;
    if (!m_reply.snippets) {
        m_part = Part::done;
        return encode(m_reply);
    }
    const QList<Snippet>& list = *m_reply.snippets;
    out.reserve(bytes + 64);
    while (m_part != Part::done && out.size() < bytes) {
        switch (m_part) {
        case Part::head:
            out += '{';
            if (!m_reply.message.isEmpty())
                out += "\"message\":\"" + escaped(m_reply.message) + "\",";
            out += "\"snippets\":[";
            m_part = list.isEmpty() ? Part::tail : Part::snippetHead;
            break;
        case Part::snippetHead:
            out += m_snippet ? ",{\"id\":\"" : "{\"id\":\"";
            out += list.at(m_snippet).id.toByteArray(QUuid::WithoutBraces).toUpper();
            out += "\",\"text\":\"";
            m_offset = 0;
            m_part = Part::text;
            break;
        case Part::text:
            appendEscaped(out, list.at(m_snippet).text, m_offset, bytes);
            if (m_offset == list.at(m_snippet).text.size())
                m_part = Part::textEnd;
            break;
        case Part::textEnd:
            out += "\",\"title\":\"";
            m_offset = 0;
            m_part = Part::title;
            break;
        case Part::title:
            appendEscaped(out, list.at(m_snippet).title, m_offset, bytes);
            if (m_offset == list.at(m_snippet).title.size())
                m_part = Part::snippetEnd;
            break;
        case Part::snippetEnd:
            out += "\"}";
            m_part = ++m_snippet < list.size() ? Part::snippetHead : Part::tail;
            break;
        case Part::tail:
            out += "],\"status\":\"" + statusName(m_reply.status).toLatin1() +
                   "\",\"version\":" + QByteArray::number(version) + "}\n";
            m_part = Part::done;
            // The list is no longer needed: let it go now, not when the writer goes.
            m_reply.snippets.reset();
            break;
        case Part::done:
            break;
        }
    }
    return out;
}

std::optional<Request> withoutInterim(const Request& request, const Reply& refusal)
{
    // The refusal of a server that does not know the field names it; no other refusal does.
    if (!request.interim || refusal.status != Status::error ||
        !refusal.message.contains(QStringLiteral("unknown field ") + quoted(interimKey)))
        return std::nullopt;
    Request again = request;
    again.interim = false;
    return again;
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
