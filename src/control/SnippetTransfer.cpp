// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "SnippetTransfer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

const QString idKey = QStringLiteral("id");
const QString titleKey = QStringLiteral("title");
const QString textKey = QStringLiteral("text");

// The canonical 8-4-4-4-12 form, either case; never the nil UUID.
std::optional<QUuid> uuidFrom(const QJsonValue& value)
{
    const QString s = value.toString();
    if (!value.isString() || s.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(s);
    if (id.isNull())
        return std::nullopt;
    return id;
}

QString member(const QString& key)
{
    return QLatin1Char('"') + key + QLatin1Char('"');
}

} // namespace

QJsonArray SnippetTransfer::toJson(const QList<Snippet>& snippets)
{
    QJsonArray array;
    for (const Snippet& s : snippets) {
        array.append(QJsonObject{
            {idKey, QString::fromLatin1(s.id.toByteArray(QUuid::WithoutBraces).toUpper())},
            {titleKey, s.title},
            {textKey, s.text},
        });
    }
    return array;
}

std::optional<QList<Snippet>> SnippetTransfer::fromJson(const QJsonArray& array)
{
    QList<Snippet> snippets;
    snippets.reserve(array.size());
    for (const QJsonValue& element : array) {
        const QJsonObject o = element.toObject();
        const std::optional<QUuid> id = uuidFrom(o.value(idKey));
        const QJsonValue title = o.value(titleKey);
        const QJsonValue text = o.value(textKey);
        if (!element.isObject() || !id || !title.isString() || !text.isString())
            return std::nullopt;
        snippets.append({*id, title.toString(), text.toString()});
    }
    return snippets;
}

std::variant<QList<SnippetTransfer::Entry>, QString>
SnippetTransfer::readEntries(const QJsonArray& array)
{
    QList<Entry> entries;
    entries.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString entry = QStringLiteral("entry %1").arg(i + 1);
        if (!array.at(i).isObject())
            return entry + QStringLiteral(" is not an object");
        const QJsonObject o = array.at(i).toObject();
        for (const QString& key : {titleKey, textKey}) {
            if (!o.contains(key))
                return entry + QStringLiteral(" has no ") + member(key);
            if (!o.value(key).isString())
                return entry + QStringLiteral(": ") + member(key) +
                       QStringLiteral(" is not a string");
        }
        entries.append(
            {uuidFrom(o.value(idKey)), o.value(titleKey).toString(), o.value(textKey).toString()});
    }
    return entries;
}

std::variant<QList<SnippetTransfer::Entry>, QString>
SnippetTransfer::readFile(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("not JSON (%1 at byte %2)")
            .arg(error.errorString())
            .arg(error.offset);
    if (!doc.isArray())
        return QStringLiteral("not a JSON array of snippets");
    return readEntries(doc.array());
}

QList<Snippet> SnippetTransfer::withIds(const QList<Entry>& entries, const QList<Snippet>& existing)
{
    QSet<QUuid> taken;
    taken.reserve(existing.size() + entries.size());
    for (const Snippet& s : existing)
        taken.insert(s.id);
    QList<Snippet> snippets;
    snippets.reserve(entries.size());
    for (const Entry& e : entries) {
        QUuid id = e.id && !taken.contains(*e.id) ? *e.id : QUuid::createUuid();
        taken.insert(id);
        snippets.append({id, e.title, e.text});
    }
    return snippets;
}

QByteArray SnippetTransfer::exportFile(const QList<Snippet>& snippets)
{
    return QJsonDocument(toJson(snippets)).toJson(QJsonDocument::Indented);
}
