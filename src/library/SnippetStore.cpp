// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "library/SnippetStore.h"

#include "library/JsonScanner.h"
#include "library/LaunchModes.h"
#include "library/Preferences.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

const QString idKey = QStringLiteral("id");
const QString titleKey = QStringLiteral("title");
const QString textKey = QStringLiteral("text");

// Any spelling QUuid reads (braces or not, either case); a nil id only when written as one.
std::optional<QUuid> parseUuid(const QString& s)
{
    const QUuid uuid = QUuid::fromString(s);
    if (!uuid.isNull())
        return uuid;
    for (const QChar c : s) {
        if (c != u'0' && c != u'-' && c != u'{' && c != u'}')
            return std::nullopt;
    }
    return s.isEmpty() ? std::nullopt : std::optional<QUuid>(uuid);
}


char* writeEscape(char* o, char16_t u)
{
    static const char hex[] = "0123456789abcdef";
    *o++ = '\\';
    *o++ = 'u';
    *o++ = hex[u >> 12];
    *o++ = hex[(u >> 8) & 15];
    *o++ = hex[(u >> 4) & 15];
    *o++ = hex[u & 15];
    return o;
}

// Appends `s` as a JSON string in UTF-8, with quote, backslash and control characters escaped.
// A lone surrogate, which UTF-8 cannot carry, is written as its \u escape so the text comes back
// exactly as it was.
void appendJsonString(QByteArray& out, QStringView s)
{
    const qsizetype start = out.size();
    // At most six bytes per UTF-16 unit (an escape), plus the quotes.
    out.resize(start + 6 * s.size() + 2);
    char* o = out.data() + start;
    *o++ = '"';
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        if (u < 0x80) {
            if (u >= 0x20 && u != '"' && u != '\\') {
                *o++ = char(u);
                continue;
            }
            *o++ = '\\';
            switch (u) {
            case '"':
                *o++ = '"';
                break;
            case '\\':
                *o++ = '\\';
                break;
            case '\n':
                *o++ = 'n';
                break;
            case '\r':
                *o++ = 'r';
                break;
            case '\t':
                *o++ = 't';
                break;
            case '\b':
                *o++ = 'b';
                break;
            case '\f':
                *o++ = 'f';
                break;
            default:
                o = writeEscape(o - 1, u);
            }
        } else if (u < 0x800) {
            *o++ = char(0xC0 | (u >> 6));
            *o++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            const char32_t cp = QChar::surrogateToUcs4(u, p[++i]);
            *o++ = char(0xF0 | (cp >> 18));
            *o++ = char(0x80 | ((cp >> 12) & 0x3F));
            *o++ = char(0x80 | ((cp >> 6) & 0x3F));
            *o++ = char(0x80 | (cp & 0x3F));
        } else if (QChar::isSurrogate(u)) {
            o = writeEscape(o, u);
        } else {
            *o++ = char(0xE0 | (u >> 12));
            *o++ = char(0x80 | ((u >> 6) & 0x3F));
            *o++ = char(0x80 | (u & 0x3F));
        }
    }
    *o++ = '"';
    out.truncate(o - out.constData());
}

// The bytes appendJsonString() gives for `s`.
qsizetype jsonStringSize(QStringView s)
{
    qsizetype size = 2;
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        if (u < 0x80) {
            if (u >= 0x20 && u != '"' && u != '\\')
                size += 1;
            else if (u == '"' || u == '\\' || u == '\n' || u == '\r' || u == '\t' || u == '\b' ||
                     u == '\f')
                size += 2;
            else
                size += 6;
        } else if (u < 0x800) {
            size += 2;
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            size += 4;
            ++i;
        } else if (QChar::isSurrogate(u)) {
            size += 6;
        } else {
            size += 3;
        }
    }
    return size;
}

} // namespace

SnippetStore::SnippetStore(Preferences& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults)
{
    const QString storeKey = QString::fromLatin1(key);
    std::optional<QList<Snippet>> decoded;
    if (const std::optional<QByteArray> stored = m_defaults.data(storeKey)) {
        // The domain stands on the decoded bytes from now on and lets go of its base64 text
        // (most of the file) before the list is decoded; they are the same value.
        m_defaults.setDataSource(
            storeKey, [bytes = *stored] { return [bytes] { return bytes; }; }, false, this);
        decoded = decode(*stored);
        if (!decoded)
            m_unloadable = *stored;
    } else if (const QJsonValue value = m_defaults.object(storeKey); !value.isUndefined()) {
        // Not a data value at all: keep the member as it stands in the file.
        m_unloadable = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    }
    if (decoded) {
        m_snippets = std::move(*decoded);
        // From now on the list in memory is the value; the domain need not keep its bytes.
        m_defaults.setDataSource(storeKey, listSnapshot(), false, this);
        m_isSource = true;
    } else {
        m_snippets = seedSnippets();
    }
}

SnippetStore::~SnippetStore()
{
    if (m_isSource) {
        m_defaults.flush();
        // The domain keeps the list (shared, not copied) and encodes it only if it is asked.
        m_defaults.dropDataSource(QString::fromLatin1(key), this,
                                  [snippets = m_snippets] { return encoder(snippets); });
    }
}

const QList<Snippet>& SnippetStore::seedSnippets()
{
    static const QList<Snippet> seeds{
        {QUuid::createUuid(), QStringLiteral("Name"), QStringLiteral("Jane Doe")},
        {QUuid::createUuid(), QStringLiteral("Login (email ⇥ password ⏎)"),
         QStringLiteral("jane.doe@example.com\tcorrect-horse-battery\n")},
        {QUuid::createUuid(), QStringLiteral("Prompt"),
         QStringLiteral("Summarize the last quarter's sales and highlight the top three regions.")},
    };
    return seeds;
}

void SnippetStore::setSnippets(QList<Snippet> snippets)
{
    if (snippets == m_snippets) {
        m_snippets = std::move(snippets);
        save();
        return;
    }
    change([&](QList<Snippet>& list) { list = std::move(snippets); });
}

Snippet SnippetStore::add()
{
    Snippet snippet{QUuid::createUuid(), QStringLiteral("New Snippet"), QString()};
    change([&](QList<Snippet>& list) { list.append(snippet); });
    return snippet;
}

void SnippetStore::deleteSnippets(const QSet<QUuid>& ids)
{
    change([&](QList<Snippet>& list) {
        list.removeIf([&](const Snippet& s) { return ids.contains(s.id); });
    });
}

void SnippetStore::move(const QSet<int>& fromOffsets, int toOffset)
{
    change([&](QList<Snippet>& list) {
        const int size = int(list.size());
        // Positions outside the list name no snippet; a target outside it means the nearest end.
        QList<int> from;
        for (int offset : fromOffsets) {
            if (offset >= 0 && offset < size)
                from.append(offset);
        }
        std::sort(from.begin(), from.end());
        const int target = std::clamp(toOffset, 0, size);

        QList<Snippet> moved;
        QList<Snippet> rest;
        moved.reserve(from.size());
        rest.reserve(size - from.size());
        int insertAt = target;
        for (int i = 0, next = 0; i < size; ++i) {
            if (next < from.size() && from[next] == i) {
                moved.append(list[i]);
                ++next;
                if (i < target)
                    --insertAt;
            } else {
                rest.append(list[i]);
            }
        }
        if (moved.isEmpty())
            return;
        rest.insert(insertAt, moved.size(), Snippet());
        std::move(moved.begin(), moved.end(), rest.begin() + insertAt);
        list = std::move(rest);
    });
}

void SnippetStore::update(QUuid id, QString title, QString text)
{
    const auto it = std::find_if(m_snippets.cbegin(), m_snippets.cend(),
                                 [&](const Snippet& s) { return s.id == id; });
    if (it == m_snippets.cend() || (it->title == title && it->text == text))
        return;
    const qsizetype index = it - m_snippets.cbegin();
    change([&](QList<Snippet>& list) {
        Snippet& snippet = list[index];
        snippet.title = std::move(title);
        snippet.text = std::move(text);
    });
}

void SnippetStore::save()
{
    const QString storeKey = QString::fromLatin1(key);
    if (m_unloadable) {
        // The write that replaces the stored list copies it aside first, and is not made
        // while the copy cannot be.
        const QString notice =
            tr("The stored snippets could not be read, so Keyloom started with its built-in "
               "ones. The stored list was copied to %1.");
        m_defaults.keepAside(storeKey, *std::exchange(m_unloadable, std::nullopt),
                             [prefs = &m_defaults, notice](const QString& copy) {
                                 prefs->reportProblem(notice.arg(QDir::toNativeSeparators(copy)));
                             });
    }
    if (m_isSource) {
        m_defaults.markChanged(storeKey);
        return;
    }
    m_defaults.setDataSource(storeKey, listSnapshot(), true, this);
    m_isSource = true;
}

bool SnippetStore::flush()
{
    return m_defaults.flush();
}

void SnippetStore::sync(std::function<void(bool written)> done)
{
    m_defaults.sync(std::move(done));
}

Preferences::DataSnapshot SnippetStore::listSnapshot() const
{
    return [this] { return encoder(m_snippets); };
}

Preferences::DataEncoder SnippetStore::encoder(QList<Snippet> snippets)
{
    // The list is shared with the store, not copied; the store's next change leaves this
    // version to the encoder.
    return [snippets = std::move(snippets)] { return encode(snippets); };
}

template <typename Change>
void SnippetStore::change(Change&& apply)
{
    emit snippetsAboutToChange();
    apply(m_snippets);
    save();
    emit snippetsChanged();
}

qsizetype SnippetStore::encodedSize(const QList<Snippet>& snippets)
{
    // The brackets, and per snippet its commas, braces, names and id around its two strings.
    qsizetype size = 2 + std::max<qsizetype>(0, snippets.size() - 1);
    for (const Snippet& s : snippets)
        size += 62 + jsonStringSize(s.title) + jsonStringSize(s.text);
    return size;
}

bool SnippetStore::fits(const QList<Snippet>& snippets) const
{
    return m_defaults.fileSizeWith(QString::fromLatin1(key), encodedSize(snippets)) <=
           Preferences::maximumFileSize;
}

// Written by hand rather than through QJsonDocument: the document tree would copy every text
// twice, and UTF-8 conversion would turn a lone surrogate into "?". The output is the same
// compact JSON.
QByteArray SnippetStore::encode(const QList<Snippet>& snippets)
{
    QByteArray out;
    // Room for the worst case, so the buffer is never moved; pages never written cost nothing.
    qsizetype room = 2;
    for (const Snippet& s : snippets)
        room += 64 + 6 * (s.title.size() + s.text.size());
    out.reserve(room);
    out += '[';
    for (qsizetype i = 0; i < snippets.size(); ++i) {
        const Snippet& s = snippets[i];
        out += i > 0 ? ",{\"id\":\"" : "{\"id\":\"";
        out += s.id.toByteArray(QUuid::WithoutBraces).toUpper();
        out += "\",\"title\":";
        appendJsonString(out, s.title);
        out += ",\"text\":";
        appendJsonString(out, s.text);
        out += '}';
    }
    out += ']';
    return out;
}

namespace {

// The standard form of an id ("8-4-4-4-12" hex digits, either case), read without a QString;
// nullopt for any other spelling, which parseUuid() then reads.
std::optional<QUuid> parseStandardUuid(QByteArrayView s)
{
    if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-')
        return std::nullopt;
    uchar bytes[16];
    int n = 0;
    for (qsizetype i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            ++i;
            continue;
        }
        const int high = hexDigitValue(s[i]);
        const int low = hexDigitValue(s[i + 1]);
        if ((high | low) < 0)
            return std::nullopt;
        bytes[n++] = uchar(high << 4 | low);
        i += 2;
    }
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes), 16));
}

enum class Member { id, title, text, other };

// A member's name; false when it is not a string.
bool readMemberName(JsonScanner& in, Member& member)
{
    const char* at = in.mark();
    QByteArrayView raw;
    if (in.readPlainAsciiString(raw)) {
        member = raw == "id"      ? Member::id
                 : raw == "title" ? Member::title
                 : raw == "text"  ? Member::text
                                  : Member::other;
        return true;
    }
    in.reset(at);
    QString name; // escaped or not ASCII
    if (!in.readString(name))
        return false;
    member = name == idKey      ? Member::id
             : name == titleKey ? Member::title
             : name == textKey  ? Member::text
                                : Member::other;
    return true;
}

// The usual document (an array of objects whose members are all strings) read without a tree;
// false when the text needs QJsonDocument's reading.
bool scanList(const QByteArray& json, std::optional<QList<Snippet>>& result)
{
    JsonScanner in(json);
    if (!in.take('['))
        return false;
    QList<Snippet> snippets;
    QString value;
    if (!in.take(']')) {
        do {
            if (!in.take('{'))
                return false;
            bool hasId = false;
            std::optional<QUuid> uuid;
            std::optional<QString> title, text;
            if (!in.take('}')) {
                do {
                    Member member;
                    if (!readMemberName(in, member) || !in.take(':'))
                        return false;
                    if (member == Member::id) {
                        const char* at = in.mark();
                        QByteArrayView raw;
                        uuid = in.readPlainAsciiString(raw) ? parseStandardUuid(raw) : std::nullopt;
                        if (!uuid) {
                            in.reset(at);
                            if (!in.readString(value))
                                return false;
                            uuid = parseUuid(value);
                        }
                        hasId = true;
                        continue;
                    }
                    if (!in.readString(value))
                        return false;
                    if (member == Member::title)
                        title = std::move(value);
                    else if (member == Member::text)
                        text = std::move(value);
                } while (in.take(','));
                if (!in.take('}'))
                    return false;
            }
            if (!hasId || !title || !text)
                return false;
            if (!uuid) {
                result.reset(); // well-formed, but not a snippet list
                in.skipSpace();
                return true;
            }
            snippets.append({*uuid, std::move(*title), std::move(*text)});
        } while (in.take(','));
        if (!in.take(']'))
            return false;
    }
    in.skipSpace();
    if (!in.atEnd())
        return false;
    result = std::move(snippets);
    return true;
}

} // namespace

std::optional<QList<Snippet>> SnippetStore::decode(const QByteArray& json)
{
    if (std::optional<QList<Snippet>> scanned; scanList(json, scanned))
        return scanned;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    const QJsonArray array = doc.array();
    QList<Snippet> snippets;
    snippets.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject o = element.toObject();
        const QJsonValue id = o.value(idKey);
        const QJsonValue title = o.value(titleKey);
        const QJsonValue text = o.value(textKey);
        if (!id.isString() || !title.isString() || !text.isString())
            return std::nullopt;
        const std::optional<QUuid> uuid = parseUuid(id.toString());
        if (!uuid)
            return std::nullopt;
        snippets.append({*uuid, title.toString(), text.toString()});
    }
    return snippets;
}
