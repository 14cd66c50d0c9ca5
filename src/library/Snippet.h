// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QHash>
#include <QString>
#include <QUuid>

#include <functional>

// One user snippet. Equality and hashing take all three fields, so the same id with another
// title is another value.
struct Snippet
{
    QUuid id;
    QString title;
    QString text;

    friend bool operator==(const Snippet&, const Snippet&) = default;
};

inline size_t qHash(const Snippet& s, size_t seed = 0) noexcept
{
    return qHashMulti(seed, s.id, s.title, s.text);
}

template <>
struct std::hash<Snippet>
{
    size_t operator()(const Snippet& s) const noexcept { return qHash(s); }
};
