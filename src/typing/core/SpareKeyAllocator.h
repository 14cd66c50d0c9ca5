// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

// Decides which keysyms the keymap lacks sit on which spare keycodes (`levels` levels each).
// A bound keycode takes other symbols only when none of the keysyms needed soon is on it and the
// rebind rule allows it: an X client translates a press with the keymap it holds when it gets to
// the event, so rebinding a key with presses still in flight would type the new symbol. The rule
// is the poster's (the receiver confirmed every press, or the key has been quiet for long
// enough). An empty keycode is always free: it was emptied under the same rule, or by a restore
// that nothing types after. Display-free; the poster applies each plan in one keymap change.
class SpareKeyAllocator
{
public:
    using KeySym = std::uint32_t;
    // Whether `keycode` may take other symbols now. Unset: always.
    using RebindRule = std::function<bool(unsigned keycode)>;

    struct Slot
    {
        unsigned keycode = 0;
        int level = 0;
    };

    explicit SpareKeyAllocator(RebindRule mayRebind = {}, std::vector<unsigned> keycodes = {},
                               int levels = 2);

    // Replaces the spare keycodes (after the keymap changed under us): every binding is forgotten.
    void reset(std::vector<unsigned> keycodes, int levels);
    const std::vector<unsigned>& keycodes() const { return m_keycodes; }
    int levels() const { return m_levels; }
    std::size_t capacity() const { return m_keycodes.size() * std::size_t(m_levels); }

    std::optional<Slot> slotFor(KeySym keysym) const;
    // The keysyms bound to a keycode, one per level, 0 for an empty level.
    std::vector<KeySym> symbols(unsigned keycode) const;
    bool isBound(unsigned keycode) const;
    std::size_t boundCount() const;
    bool mayRebind(unsigned keycode) const { return !m_mayRebind || m_mayRebind(keycode); }

    // Binds the keysyms of `upcoming` (the missing keysyms still to type, in order, repeats
    // allowed) that are not bound yet, in order of need: on empty keycodes first, so bindings the
    // receiver knows already stay, then on bound ones that hold nothing needed soon and that the
    // rule allows. With `releaseUnneeded`, such keycodes holding nothing from
    // `upcoming` are also emptied (a new delivery puts the keymap back while it binds). Returns
    // the keycodes whose binding changed.
    std::vector<unsigned> plan(std::span<const KeySym> upcoming, bool releaseUnneeded = false);

    // Empties every keycode the rule allows; returns those that held something.
    std::vector<unsigned> release();
    // Empties every keycode, whatever the rule says (the keymap goes back at once).
    std::vector<unsigned> releaseAll();

    // Keycodes that hold nothing needed soon in `upcoming`, whatever the rule says: where a
    // keysym can go once the rule allows it.
    std::vector<unsigned> candidates(std::span<const KeySym> upcoming) const;
    // Last resort: empties `keycode` and puts `keysym` on its first level.
    void assign(unsigned keycode, KeySym keysym);

private:
    // The first `size` distinct keysyms of `upcoming`. With one per spare keycode, a keycode
    // holding none of them exists while any of them is unbound, so typing always progresses.
    std::vector<KeySym> window(std::span<const KeySym> upcoming, std::size_t size) const;
    bool holdsAny(unsigned keycode, const std::vector<KeySym>& wanted) const;
    void unbind(unsigned keycode);
    std::vector<unsigned> fill(const std::vector<KeySym>& wanted, std::vector<unsigned> changed);

    RebindRule m_mayRebind;
    std::vector<unsigned> m_keycodes;
    int m_levels = 2;
    std::unordered_map<unsigned, std::vector<KeySym>> m_keys;
    std::unordered_map<KeySym, Slot> m_slots;
};
