#include "library/SnippetStore.h"

#include "library/LaunchModes.h"
#include "library/Preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

const QString idKey = QStringLiteral("id");
const QString titleKey = QStringLiteral("title");
const QString textKey = QStringLiteral("text");

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The canonical 8-4-4-4-12 form only (either case): no braces, no other spellings.
std::optional<QUuid> parseCanonicalUuid(const QString& s)
{
    if (s.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[i] != u'-' : !isHexDigit(s[i]))
            return std::nullopt;
    }
    return QUuid::fromString(s);
}

// Appends `s` as a JSON string: UTF-8, with quote, backslash and control characters escaped.
void appendJsonString(QByteArray& out, const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    out += '"';
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(utf8.constData() + plainFrom, i - plainFrom);
        plainFrom = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default: {
            static const char hex[] = "0123456789abcdef";
            const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out.append(escape, sizeof escape);
        }
        }
    }
    out.append(utf8.constData() + plainFrom, utf8.size() - plainFrom);
    out += '"';
}

} // namespace

SnippetStore::SnippetStore(Preferences& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults)
{
    const std::optional<QByteArray> stored = m_defaults.data(QString::fromLatin1(key));
    std::optional<QList<Snippet>> decoded;
    if (stored)
        decoded = decode(*stored);
    m_snippets = decoded ? std::move(*decoded) : seedSnippets();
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

void SnippetStore::save()
{
    m_defaults.setData(QString::fromLatin1(key), encodeForSave());
}

template <typename Change>
void SnippetStore::change(Change&& apply)
{
    emit snippetsAboutToChange();
    apply(m_snippets);
    save();
    emit snippetsChanged();
}

namespace {

// One element of the stored array, compact JSON.
QByteArray encodeSnippet(const Snippet& s)
{
    QByteArray out;
    out.reserve(64 + s.title.size() + s.text.size() + s.text.size() / 4);
    out += "{\"id\":\"";
    out += s.id.toByteArray(QUuid::WithoutBraces).toUpper();
    out += "\",\"title\":";
    appendJsonString(out, s.title);
    out += ",\"text\":";
    appendJsonString(out, s.text);
    out += '}';
    return out;
}

// Joins the elements into the array; `element` gives the JSON of the i-th snippet.
template <typename Element>
QByteArray encodeList(const QList<Snippet>& snippets, Element&& element)
{
    QByteArray out;
    qsizetype estimate = 2;
    for (const Snippet& s : snippets)
        estimate += 64 + s.title.size() + s.text.size();
    out.reserve(estimate + estimate / 4);
    out += '[';
    for (qsizetype i = 0; i < snippets.size(); ++i) {
        if (i > 0)
            out += ',';
        out += element(i);
    }
    out += ']';
    return out;
}

} // namespace

// Written by hand rather than through QJsonDocument: this runs on every edit, and the document
// tree would copy every text twice. The output is the same compact JSON.
QByteArray SnippetStore::encode(const QList<Snippet>& snippets)
{
    return encodeList(snippets, [&](qsizetype i) { return encodeSnippet(snippets[i]); });
}

// Like encode, but reuses the JSON of every snippet that has not changed since the last save:
// an edit in the manager changes one snippet and saves the whole list on every keystroke.
QByteArray SnippetStore::encodeForSave()
{
    QHash<QUuid, EncodedSnippet> encoded;
    encoded.reserve(m_snippets.size());
    QByteArray out = encodeList(m_snippets, [&](qsizetype i) {
        const Snippet& s = m_snippets[i];
        const auto cached = m_encoded.constFind(s.id);
        QByteArray json =
            cached != m_encoded.cend() && cached->source == s ? cached->json : encodeSnippet(s);
        encoded.insert(s.id, EncodedSnippet{s, json});
        return json;
    });
    m_encoded = std::move(encoded);
    return out;
}

std::optional<QList<Snippet>> SnippetStore::decode(const QByteArray& json)
{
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
        const std::optional<QUuid> uuid = parseCanonicalUuid(id.toString());
        if (!uuid)
            return std::nullopt;
        snippets.append({*uuid, title.toString(), text.toString()});
    }
    return snippets;
}
