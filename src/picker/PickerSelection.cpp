// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "picker/PickerSelection.h"

#include <algorithm>

void PickerSelection::setSnippets(QList<Snippet> snippets)
{
    m_snippets = std::move(snippets);
    refilter();
}

void PickerSelection::setQuery(const QString& query)
{
    m_query = query;
    refilter();
}

void PickerSelection::refilter()
{
    m_matches = m_filter.filter(m_query, m_snippets);
}

int PickerSelection::indexOf(const QUuid& id) const
{
    for (int i = 0; i < m_matches.size(); ++i) {
        if (m_matches.at(i).id == id)
            return i;
    }
    return -1;
}

int PickerSelection::selectedIndex() const
{
    return m_selection ? indexOf(*m_selection) : -1;
}

void PickerSelection::selectFirstMatch()
{
    m_selection = m_matches.isEmpty() ? std::nullopt : std::optional<QUuid>(m_matches.first().id);
}

void PickerSelection::moveSelection(int delta)
{
    if (m_matches.isEmpty())
        return;
    const int target = std::min(int(m_matches.size()) - 1, std::max(0, selectedIndex() + delta));
    m_selection = m_matches.at(target).id;
}

std::optional<Snippet> PickerSelection::submitted() const
{
    if (m_matches.isEmpty())
        return std::nullopt;
    const int selected = selectedIndex();
    return m_matches.at(selected >= 0 ? selected : 0);
}

std::optional<Snippet> PickerSelection::shortcut(int index) const
{
    if (index < 0 || index > 8 || index >= m_matches.size())
        return std::nullopt;
    return m_matches.at(index);
}
