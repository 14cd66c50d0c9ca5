// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "Lookahead.h"

#include <QList>

#include <algorithm>

void Lookahead::begin(const QString& text, const Missing& missing)
{
    clear();
    for (char32_t codePoint : text.toUcs4()) {
        if (codePoint == U'\n' || codePoint == U'\r' || codePoint == U'\t')
            continue; // typed as Return and Tab
        const std::vector<KeySym> keysyms = missing(codePoint);
        m_codePoints.push_back(codePoint);
        m_missing.push_back(std::uint8_t(keysyms.size()));
        m_upcoming.insert(m_upcoming.end(), keysyms.begin(), keysyms.end());
    }
}

void Lookahead::clear()
{
    m_codePoints.clear();
    m_missing.clear();
    m_upcoming.clear();
    m_cursor = m_upcomingCursor = 0;
}

void Lookahead::advance(char32_t codePoint)
{
    if (m_cursor < m_codePoints.size() && m_codePoints[m_cursor] == codePoint) {
        m_upcomingCursor += m_missing[m_cursor];
        ++m_cursor;
    }
}

std::span<const Lookahead::KeySym> Lookahead::rest() const
{
    if (m_upcomingCursor >= m_upcoming.size())
        return {};
    return std::span<const KeySym>(m_upcoming).subspan(m_upcomingCursor);
}

std::vector<Lookahead::KeySym> Lookahead::restAfter(std::vector<KeySym> first) const
{
    const std::span<const KeySym> later = rest();
    first.insert(first.end(), later.begin(), later.end());
    return first;
}

bool Lookahead::wantsBinding(const SpareKeyAllocator& spare) const
{
    const std::span<const KeySym> ahead = rest();
    if (ahead.empty() || spare.capacity() == 0)
        return false;
    auto unboundWithin = [&](std::size_t horizon) {
        const auto end = ahead.begin() + std::ptrdiff_t(std::min(horizon, ahead.size()));
        return std::any_of(ahead.begin(), end,
                           [&](KeySym keysym) { return !spare.slotFor(keysym); });
    };
    if (!unboundWithin(m_batch))
        return false;
    if (unboundWithin(m_urgent))
        return true;
    // Wait until a good share of the keys may be rebound: one change for many characters.
    const auto free =
        std::count_if(spare.keycodes().begin(), spare.keycodes().end(), [&](unsigned keycode) {
            return !spare.isBound(keycode) || spare.mayRebind(keycode);
        });
    return std::size_t(free) * 4 >= spare.keycodes().size();
}
