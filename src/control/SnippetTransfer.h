// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "library/Snippet.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

// Snippet lists as they leave and enter Keyloom: `keyloom list --json`, export files and
// import files, all a JSON array of {"id", "title", "text"} objects in list order.
namespace SnippetTransfer {

QJsonArray toJson(const QList<Snippet>& snippets);
// A list that Keyloom itself wrote: every element has a UUID id, a title and a text; nullopt
// for anything else.
std::optional<QList<Snippet>> fromJson(const QJsonArray& array);

// One entry of an import file. "title" and "text" are required strings; "id" is optional and
// kept only when it is a UUID.
struct Entry
{
    std::optional<QUuid> id;
    QString title;
    QString text;
    friend bool operator==(const Entry&, const Entry&) = default;
};

// The entries of an import file, or why the file is refused. A file is taken whole or not at
// all: one bad entry refuses it, so nothing is dropped without a word.
std::variant<QList<Entry>, QString> readEntries(const QJsonArray& array);
std::variant<QList<Entry>, QString> readFile(const QByteArray& bytes);

// The snippets to append after `existing`. An entry keeps its id unless `existing` or an
// earlier entry already has it (ids must stay unique in the list); otherwise it gets a fresh one.
QList<Snippet> withIds(const QList<Entry>& entries, const QList<Snippet>& existing);

// The text of an export file: the array, indented, ending in a newline.
QByteArray exportFile(const QList<Snippet>& snippets);

} // namespace SnippetTransfer
