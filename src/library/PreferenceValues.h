// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The contents of one preferences file. Data values that can be written back byte for byte are
// kept apart as their base64 text: a snippet list is most of the file, and going through
// QJsonValue would convert and copy it several times per write.
// A copy shares its contents and may be read on another thread while the original changes.
class PreferenceValues
{
public:
    // The member name of a data value: {"$data": "<base64>"}.
    static constexpr QLatin1StringView dataMember{"$data"};

    static PreferenceValues fromJson(QJsonObject object);
    // Reads a file's object without building a tree for data values, which are most of it; the
    // other values go through QJsonDocument. nullopt when the text needs QJsonDocument's verdict.
    // On success the largest data value takes over `text`'s buffer rather than a copy of it.
    static std::optional<PreferenceValues> scan(QByteArray& text);

    // The value as JSON (a data value as its {"$data": …} object); Undefined when missing.
    QJsonValue value(const QString& key) const;
    // The base64 text of a data value kept apart, or nullptr.
    const QByteArray* blob(const QString& key) const;
    bool contains(const QString& key) const;
    bool sameAt(const PreferenceValues& other, const QString& key) const;
    // Every key, sorted.
    QStringList keys() const;

    // Undefined removes the key.
    void set(const QString& key, const QJsonValue& value);
    void setBlob(const QString& key, QByteArray base64);
    void remove(const QString& key);
    // Takes the value of `key` from `other` (or its absence).
    void copyFrom(const PreferenceValues& other, const QString& key);

    // Writes the file's text: one member per line, in key order. Data values go to `write` as
    // they are, without first being copied into one buffer with the rest. False as soon as a
    // write fails.
    bool writeTo(const std::function<bool(QByteArrayView)>& write) const;
    // The size of the text writeTo() gives, without making it.
    qint64 textSize() const;

private:
    QJsonObject m_json;
    QMap<QString, QByteArray> m_blobs; // base64 text, without quotes
};
