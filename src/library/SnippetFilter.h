// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "Snippet.h"

#include <QList>
#include <QString>

// The snippets whose title or text contains the query (trimmed of Unicode Zs and tab), ignoring
// case and diacritics, in input order. A blank query returns the list as it came.
// Folded forms are cached per snippet, so repeated filtering of the store's list stays cheap.
QList<Snippet> filterSnippets(const QString& query, const QList<Snippet>& snippets);

// One-line label: "Title (first 8 graphemes of the text...)", with line breaks shown as ⏎ and
// tabs as ⇥; the title alone for an empty text.
QString preview(const Snippet& snippet);

// The text with "\r\n", "\r", "\n" shown as ⏎ and "\t" as ⇥, not shortened.
QString visibleLineBreaks(const QString& text);
