// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "Snippet.h"

#include <QList>
#include <QString>

#include <memory>

// Finds the snippets whose title or text contains a query, ignoring case and diacritics. It
// keeps the folded forms of the snippets it has seen, so filtering the same list again, or the
// list after a few edits, folds only what changed: one filter per list that is filtered again
// and again (the store has one). Not to be shared between threads.
class SnippetFilter
{
public:
    SnippetFilter();
    ~SnippetFilter();
    SnippetFilter(const SnippetFilter&) = delete;
    SnippetFilter& operator=(const SnippetFilter&) = delete;

    // The snippets whose title or text contains the query (trimmed of Unicode Zs and tab), in
    // input order. A blank query returns the list as it came.
    QList<Snippet> filter(const QString& query, const QList<Snippet>& snippets);

private:
    class FoldCache;
    std::unique_ptr<FoldCache> m_cache;
};

// One-line label: "Title (first 8 graphemes of the text...)", with line breaks shown as ⏎ and
// tabs as ⇥; the title alone for an empty text.
QString preview(const Snippet& snippet);

// The text with "\r\n", "\r", "\n" shown as ⏎ and "\t" as ⇥, not shortened.
QString visibleLineBreaks(const QString& text);
