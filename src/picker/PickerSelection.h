// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "library/Snippet.h"
#include "library/SnippetFilter.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// The picker's query and highlight, without a display: the snippets matching the query, worked
// out again only when the query or the list changes, and the id of the highlighted match.
// The highlight is kept by id, so it survives a change of the list while its snippet is there.
class PickerSelection
{
public:
    // `filter` keeps the folded forms between pickers; it outlives this selection.
    explicit PickerSelection(SnippetFilter& filter) : m_filter(filter) {}

    void setSnippets(QList<Snippet> snippets);
    void setQuery(const QString& query);

    const QString& query() const { return m_query; }
    // The matches in display order.
    const QList<Snippet>& matches() const { return m_matches; }
    // Position of the first match with this id, or -1.
    int indexOf(const QUuid& id) const;

    std::optional<QUuid> selection() const { return m_selection; }
    // Position of the highlighted match, or -1 when it is not among the matches.
    int selectedIndex() const;
    void setSelection(std::optional<QUuid> id) { m_selection = id; }
    // Highlights the first match; nothing is highlighted without one.
    void selectFirstMatch();
    // +1 for Down, -1 for Up; stops at either end, starts at the first match when nothing among
    // the matches is highlighted. Nothing without matches.
    void moveSelection(int delta);

    // What Return picks: the highlighted match, else the first; nullopt without matches.
    std::optional<Snippet> submitted() const;
    // What Ctrl+1…9 picks: the match at `index` (0…8); nullopt when there is no such row.
    std::optional<Snippet> shortcut(int index) const;

private:
    void refilter();

    SnippetFilter& m_filter;
    QList<Snippet> m_snippets;
    QString m_query;
    QList<Snippet> m_matches;
    std::optional<QUuid> m_selection;
};
