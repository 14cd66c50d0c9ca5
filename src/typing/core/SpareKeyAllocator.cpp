// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "SpareKeyAllocator.h"

#include <algorithm>
#include <unordered_set>

SpareKeyAllocator::SpareKeyAllocator(RebindRule mayRebind, std::vector<unsigned> keycodes,
                                     int levels)
    : m_mayRebind(std::move(mayRebind))
{
    reset(std::move(keycodes), levels);
}

void SpareKeyAllocator::reset(std::vector<unsigned> keycodes, int levels)
{
    m_keycodes = std::move(keycodes);
    m_levels = std::max(levels, 1);
    m_keys.clear();
    m_slots.clear();
    for (unsigned keycode : m_keycodes)
        m_keys[keycode] = std::vector<KeySym>(std::size_t(m_levels), 0);
}

std::optional<SpareKeyAllocator::Slot> SpareKeyAllocator::slotFor(KeySym keysym) const
{
    const auto it = m_slots.find(keysym);
    if (it == m_slots.end())
        return std::nullopt;
    return it->second;
}

std::vector<SpareKeyAllocator::KeySym> SpareKeyAllocator::symbols(unsigned keycode) const
{
    const auto it = m_keys.find(keycode);
    return it == m_keys.end() ? std::vector<KeySym>(std::size_t(m_levels), 0) : it->second;
}

bool SpareKeyAllocator::isBound(unsigned keycode) const
{
    const auto it = m_keys.find(keycode);
    return it != m_keys.end() &&
           std::any_of(it->second.begin(), it->second.end(), [](KeySym s) { return s != 0; });
}

std::size_t SpareKeyAllocator::boundCount() const
{
    return std::size_t(std::count_if(m_keycodes.begin(), m_keycodes.end(),
                                     [this](unsigned keycode) { return isBound(keycode); }));
}

std::vector<SpareKeyAllocator::KeySym> SpareKeyAllocator::window(std::span<const KeySym> upcoming,
                                                                 std::size_t size) const
{
    // Far enough to fill every spare key with what a text that repeats its few missing
    // characters needs next (one change for the lot); further buys nothing and would make every
    // plan walk the whole text.
    constexpr std::size_t scanLimit = 2048;
    std::vector<KeySym> wanted;
    std::unordered_set<KeySym> seen;
    for (KeySym keysym : upcoming.first(std::min(upcoming.size(), scanLimit))) {
        if (wanted.size() >= size)
            break;
        if (keysym != 0 && seen.insert(keysym).second)
            wanted.push_back(keysym);
    }
    return wanted;
}

bool SpareKeyAllocator::holdsAny(unsigned keycode, const std::vector<KeySym>& wanted) const
{
    const auto& syms = m_keys.at(keycode);
    return std::any_of(syms.begin(), syms.end(), [&](KeySym keysym) {
        return keysym != 0 && std::find(wanted.begin(), wanted.end(), keysym) != wanted.end();
    });
}

void SpareKeyAllocator::unbind(unsigned keycode)
{
    for (KeySym& keysym : m_keys[keycode]) {
        if (keysym != 0)
            m_slots.erase(keysym);
        keysym = 0;
    }
}

std::vector<unsigned> SpareKeyAllocator::fill(const std::vector<KeySym>& wanted,
                                              std::vector<unsigned> changed)
{
    std::vector<KeySym> unbound;
    for (KeySym keysym : wanted) {
        if (!m_slots.contains(keysym))
            unbound.push_back(keysym);
    }
    auto next = unbound.begin();
    // Empty keycodes first, so bound ones (which the receiver already knows) stay as they are.
    std::vector<unsigned> order = m_keycodes;
    std::stable_partition(order.begin(), order.end(),
                          [&](unsigned keycode) { return !isBound(keycode); });
    for (unsigned keycode : order) {
        if (next == unbound.end())
            break;
        if (holdsAny(keycode, wanted) || (isBound(keycode) && !mayRebind(keycode)))
            continue;
        unbind(keycode);
        auto& syms = m_keys[keycode];
        for (int level = 0; level < m_levels && next != unbound.end(); ++level, ++next) {
            syms[std::size_t(level)] = *next;
            m_slots[*next] = {keycode, level};
        }
        if (std::find(changed.begin(), changed.end(), keycode) == changed.end())
            changed.push_back(keycode);
    }
    return changed;
}

std::vector<unsigned> SpareKeyAllocator::plan(std::span<const KeySym> upcoming,
                                              bool releaseUnneeded)
{
    std::vector<unsigned> changed;
    const std::vector<KeySym> wanted = window(upcoming, capacity());
    if (releaseUnneeded) {
        for (unsigned keycode : m_keycodes) {
            if (isBound(keycode) && !holdsAny(keycode, wanted) && mayRebind(keycode)) {
                unbind(keycode);
                changed.push_back(keycode);
            }
        }
    }
    changed = fill(wanted, std::move(changed));
    // Keycodes filled with keysyms needed later can starve the next one; retry with the
    // shorter window, which always leaves a keycode to take it.
    const std::vector<KeySym> soon = window(upcoming, m_keycodes.size());
    if (!soon.empty() && !m_slots.contains(soon.front()))
        changed = fill(soon, std::move(changed));
    return changed;
}

std::vector<unsigned> SpareKeyAllocator::release()
{
    std::vector<unsigned> changed;
    for (unsigned keycode : m_keycodes) {
        if (isBound(keycode) && mayRebind(keycode)) {
            unbind(keycode);
            changed.push_back(keycode);
        }
    }
    return changed;
}

std::vector<unsigned> SpareKeyAllocator::releaseAll()
{
    std::vector<unsigned> changed;
    for (unsigned keycode : m_keycodes) {
        if (isBound(keycode)) {
            unbind(keycode);
            changed.push_back(keycode);
        }
    }
    return changed;
}

std::vector<unsigned> SpareKeyAllocator::candidates(std::span<const KeySym> upcoming) const
{
    const std::vector<KeySym> soon = window(upcoming, m_keycodes.size());
    std::vector<unsigned> result;
    for (unsigned keycode : m_keycodes) {
        if (!holdsAny(keycode, soon))
            result.push_back(keycode);
    }
    return result;
}

void SpareKeyAllocator::assign(unsigned keycode, KeySym keysym)
{
    if (!m_keys.contains(keycode) || m_slots.contains(keysym))
        return;
    unbind(keycode);
    m_keys[keycode][0] = keysym;
    m_slots[keysym] = {keycode, 0};
}
