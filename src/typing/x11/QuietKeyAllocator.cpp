// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "QuietKeyAllocator.h"

#include <algorithm>

QuietKeyAllocator::QuietKeyAllocator(std::vector<unsigned> keycodes, Clock::duration quiet)
    : m_quiet(quiet)
{
    reset(std::move(keycodes));
}

void QuietKeyAllocator::reset(std::vector<unsigned> keycodes)
{
    m_keycodes = std::move(keycodes);
    m_keys.clear();
    m_slots.clear();
    for (unsigned keycode : m_keycodes)
        m_keys[keycode] = {};
}

std::optional<QuietKeyAllocator::Slot> QuietKeyAllocator::slotFor(KeySym keysym) const
{
    const auto it = m_slots.find(keysym);
    if (it == m_slots.end())
        return std::nullopt;
    return it->second;
}

std::array<QuietKeyAllocator::KeySym, QuietKeyAllocator::levels>
QuietKeyAllocator::symbols(unsigned keycode) const
{
    const auto it = m_keys.find(keycode);
    return it == m_keys.end() ? std::array<KeySym, levels>{} : it->second.syms;
}

void QuietKeyAllocator::markUsed(unsigned keycode, Clock::time_point when)
{
    const auto it = m_keys.find(keycode);
    if (it == m_keys.end())
        return;
    it->second.lastUsed = when;
    it->second.used = true;
}

std::vector<QuietKeyAllocator::KeySym> QuietKeyAllocator::window(std::span<const KeySym> upcoming,
                                                                 std::size_t size) const
{
    // Looking further ahead than this buys nothing and would make every plan walk the whole text.
    constexpr std::size_t scanLimit = 512;
    std::vector<KeySym> wanted;
    for (KeySym keysym : upcoming.first(std::min(upcoming.size(), scanLimit))) {
        if (wanted.size() >= size)
            break;
        if (keysym != 0 && std::find(wanted.begin(), wanted.end(), keysym) == wanted.end())
            wanted.push_back(keysym);
    }
    return wanted;
}

bool QuietKeyAllocator::holdsAny(const Key& key, const std::vector<KeySym>& wanted) const
{
    return std::any_of(key.syms.begin(), key.syms.end(), [&](KeySym keysym) {
        return keysym != 0 && std::find(wanted.begin(), wanted.end(), keysym) != wanted.end();
    });
}

bool QuietKeyAllocator::idle(const Key& key, Clock::time_point now) const
{
    return !key.used || now - key.lastUsed >= m_quiet;
}

void QuietKeyAllocator::unbind(unsigned keycode)
{
    Key& key = m_keys[keycode];
    for (KeySym& keysym : key.syms) {
        if (keysym != 0)
            m_slots.erase(keysym);
        keysym = 0;
    }
}

std::vector<unsigned> QuietKeyAllocator::fill(const std::vector<KeySym>& wanted,
                                              Clock::time_point now, std::vector<unsigned> changed)
{
    std::vector<KeySym> unbound;
    for (KeySym keysym : wanted) {
        if (!m_slots.contains(keysym))
            unbound.push_back(keysym);
    }
    auto next = unbound.begin();
    for (unsigned keycode : m_keycodes) {
        if (next == unbound.end())
            break;
        Key& key = m_keys[keycode];
        if (holdsAny(key, wanted) || !idle(key, now))
            continue;
        unbind(keycode);
        for (int level = 0; level < levels && next != unbound.end(); ++level, ++next) {
            key.syms[level] = *next;
            m_slots[*next] = {keycode, level};
        }
        if (std::find(changed.begin(), changed.end(), keycode) == changed.end())
            changed.push_back(keycode);
    }
    return changed;
}

std::vector<unsigned> QuietKeyAllocator::plan(std::span<const KeySym> upcoming,
                                              Clock::time_point now, bool releaseUnneeded)
{
    std::vector<unsigned> changed;
    const std::vector<KeySym> wanted = window(upcoming, capacity());
    if (releaseUnneeded) {
        for (unsigned keycode : m_keycodes) {
            Key& key = m_keys[keycode];
            if (key.syms != std::array<KeySym, levels>{} && !holdsAny(key, wanted) &&
                idle(key, now)) {
                unbind(keycode);
                changed.push_back(keycode);
            }
        }
    }
    changed = fill(wanted, now, std::move(changed));
    // Keycodes half-filled with keysyms needed later can starve the next one; retry with the
    // shorter window, which always leaves a keycode to take it.
    const std::vector<KeySym> soon = window(upcoming, m_keycodes.size());
    if (!soon.empty() && !m_slots.contains(soon.front()))
        changed = fill(soon, now, std::move(changed));
    return changed;
}

std::vector<unsigned> QuietKeyAllocator::releaseAll()
{
    std::vector<unsigned> changed;
    for (unsigned keycode : m_keycodes) {
        if (m_keys[keycode].syms != std::array<KeySym, levels>{}) {
            unbind(keycode);
            changed.push_back(keycode);
        }
    }
    return changed;
}

std::optional<QuietKeyAllocator::Clock::time_point>
QuietKeyAllocator::readyAt(KeySym keysym, std::span<const KeySym> upcoming) const
{
    if (m_slots.contains(keysym))
        return std::nullopt;
    const std::vector<KeySym> soon = window(upcoming, m_keycodes.size());
    std::optional<Clock::time_point> earliest;
    for (unsigned keycode : m_keycodes) {
        const Key& key = m_keys.at(keycode);
        if (holdsAny(key, soon))
            continue;
        const Clock::time_point at = key.used ? key.lastUsed + m_quiet : Clock::time_point{};
        if (!earliest || at < *earliest)
            earliest = at;
    }
    return earliest;
}

std::optional<unsigned> QuietKeyAllocator::force(KeySym keysym, std::span<const KeySym> upcoming)
{
    const std::vector<KeySym> soon = window(upcoming, m_keycodes.size());
    std::optional<unsigned> oldest;
    for (unsigned keycode : m_keycodes) {
        const Key& key = m_keys.at(keycode);
        if (holdsAny(key, soon))
            continue;
        if (!oldest || key.lastUsed < m_keys.at(*oldest).lastUsed)
            oldest = keycode;
    }
    if (!oldest)
        return std::nullopt;
    unbind(*oldest);
    m_keys[*oldest].syms[0] = keysym;
    m_slots[keysym] = {*oldest, 0};
    return oldest;
}
