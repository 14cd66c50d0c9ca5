// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "library/PreferenceValues.h"

#include "library/JsonScanner.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// True when the text can stand in a JSON string as it is: ASCII without quote, backslash or
// control characters.
bool isPlainAscii(QStringView text)
{
    char16_t bad = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        bad |= char16_t((u < 0x20) | (u >= 0x80) | (u == '"') | (u == '\\'));
    }
    return bad == 0;
}

// The text of a {"$data": "..."} value when it can be written back unescaped.
std::optional<QByteArray> plainBlob(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    if (o.size() != 1 || o.begin().key() != PreferenceValues::dataMember ||
        !o.begin().value().isString())
        return std::nullopt;
    const QString text = o.begin().value().toString();
    if (!isPlainAscii(text))
        return std::nullopt;
    return text.toLatin1();
}

// One value as compact JSON, through Qt's writer (which only writes whole documents).
QByteArray compactJson(const QJsonValue& value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

PreferenceValues PreferenceValues::fromJson(QJsonObject object)
{
    PreferenceValues v;
    for (auto it = object.begin(); it != object.end();) {
        if (std::optional<QByteArray> blob = plainBlob(it.value())) {
            v.m_blobs.insert(it.key(), std::move(*blob));
            it = object.erase(it);
        } else {
            ++it;
        }
    }
    v.m_json = std::move(object);
    return v;
}

std::optional<PreferenceValues> PreferenceValues::scan(QByteArray& text)
{
    PreferenceValues v;
    std::optional<QString> largestKey;
    QByteArrayView largest;
    JsonScanner in(text);
    if (!in.take('{'))
        return std::nullopt;
    if (!in.take('}')) {
        do {
            QString key;
            if (!in.readString(key) || !in.take(':'))
                return std::nullopt;
            QByteArrayView base64;
            const char* value = in.mark();
            QString member;
            if (in.take('{') && in.readString(member) && member == dataMember && in.take(':') &&
                in.readPlainAsciiString(base64) && in.take('}')) {
                if (key == largestKey) { // a repeated key: the last one counts
                    largestKey.reset();
                    largest = {};
                }
                if (base64.size() >= largest.size()) {
                    if (largestKey)
                        v.m_blobs.insert(*largestKey, largest.toByteArray());
                    largestKey = key;
                    largest = base64;
                    v.m_blobs.remove(key);
                } else {
                    v.m_blobs.insert(key, base64.toByteArray());
                }
                v.m_json.remove(key);
                continue;
            }
            in.reset(value);
            QByteArrayView raw;
            if (!in.skipValue(raw))
                return std::nullopt;
            QJsonParseError error;
            const QJsonDocument one =
                QJsonDocument::fromJson("[" + raw.toByteArray() + "]", &error);
            if (error.error != QJsonParseError::NoError)
                return std::nullopt;
            v.m_blobs.remove(key);
            if (key == largestKey) {
                largestKey.reset();
                largest = {};
            }
            v.m_json.insert(key, one.array().first());
        } while (in.take(','));
        if (!in.take('}'))
            return std::nullopt;
    }
    in.skipSpace();
    if (!in.atEnd())
        return std::nullopt;
    if (largestKey) {
        const qsizetype offset = largest.data() - text.constData();
        const qsizetype size = largest.size();
        text.remove(0, offset); // moves the value to the front, in place
        text.truncate(size);
        v.m_blobs.insert(*largestKey, std::move(text));
    }
    return v;
}

QJsonValue PreferenceValues::value(const QString& key) const
{
    const auto blob = m_blobs.constFind(key);
    if (blob != m_blobs.cend())
        return QJsonObject{{dataMember, QString::fromLatin1(*blob)}};
    return m_json.value(key);
}

const QByteArray* PreferenceValues::blob(const QString& key) const
{
    const auto it = m_blobs.constFind(key);
    return it != m_blobs.cend() ? &*it : nullptr;
}

bool PreferenceValues::contains(const QString& key) const
{
    return m_blobs.contains(key) || m_json.contains(key);
}

bool PreferenceValues::sameAt(const PreferenceValues& other, const QString& key) const
{
    const auto a = m_blobs.constFind(key);
    const auto b = other.m_blobs.constFind(key);
    if ((a != m_blobs.cend()) != (b != other.m_blobs.cend()))
        return false;
    if (a != m_blobs.cend())
        return *a == *b;
    return m_json.value(key) == other.m_json.value(key);
}

QStringList PreferenceValues::keys() const
{
    QStringList all = m_json.keys() + m_blobs.keys();
    all.sort();
    return all;
}

void PreferenceValues::set(const QString& key, const QJsonValue& value)
{
    m_blobs.remove(key);
    if (std::optional<QByteArray> blob = plainBlob(value)) {
        m_json.remove(key);
        m_blobs.insert(key, std::move(*blob));
    } else if (value.isUndefined()) {
        m_json.remove(key);
    } else {
        m_json.insert(key, value);
    }
}

void PreferenceValues::setBlob(const QString& key, QByteArray base64)
{
    m_json.remove(key);
    m_blobs.insert(key, std::move(base64));
}

void PreferenceValues::remove(const QString& key)
{
    m_json.remove(key);
    m_blobs.remove(key);
}

void PreferenceValues::copyFrom(const PreferenceValues& other, const QString& key)
{
    remove(key);
    const auto blob = other.m_blobs.constFind(key);
    if (blob != other.m_blobs.cend())
        m_blobs.insert(key, *blob);
    else if (other.m_json.contains(key))
        m_json.insert(key, other.m_json.value(key));
}

bool PreferenceValues::writeTo(const std::function<bool(QByteArrayView)>& write) const
{
    QByteArray text = "{";
    bool first = true;
    for (const QString& key : keys()) {
        text += first ? "\n    " : ",\n    ";
        first = false;
        text += compactJson(key);
        text += ": ";
        const auto blob = m_blobs.constFind(key);
        if (blob == m_blobs.cend()) {
            text += compactJson(m_json.value(key));
            continue;
        }
        text += "{\"$data\": \"";
        if (!write(text) || !write(*blob))
            return false;
        text = "\"}";
    }
    text += first ? "}\n" : "\n}\n";
    return write(text);
}

qint64 PreferenceValues::textSize() const
{
    qint64 size = 0;
    writeTo([&size](QByteArrayView bytes) {
        size += bytes.size();
        return true;
    });
    return size;
}
