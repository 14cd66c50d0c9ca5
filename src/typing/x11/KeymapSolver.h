// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "typing/core/NamedKeys.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct xkb_keymap;

// How to produce one symbol on the keymap as it stands: hold `modifierKeys` (in order), press and
// release `keycode`, release the modifier keys in reverse. `modifiers` is the real modifier mask
// those keys set.
struct KeyChoice
{
    unsigned keycode = 0;
    std::vector<unsigned> modifierKeys;
    unsigned modifiers = 0;

    friend bool operator==(const KeyChoice&, const KeyChoice&) = default;
};

// A snapshot of a keyboard map and the way to type each symbol on it, for one layout group and
// set of locked modifiers. Display-free: the live poster builds it from the server's keymap, tests
// from keymap text. A symbol that no key reaches in the active group needs a spare key.
class KeymapSolver
{
public:
    // Takes its own reference to `keymap`.
    explicit KeymapSolver(xkb_keymap* keymap);
    // nullopt when the text does not compile.
    static std::optional<KeymapSolver> fromText(const std::string& keymapText);

    // The layout group in effect and the locked modifiers (Num Lock, ...). Caps Lock does not
    // count: a delivery releases it.
    void setState(unsigned group, unsigned lockedModifiers);
    unsigned group() const { return m_group; }
    // Keycodes whose symbols are ours for the moment (bound spare keys): never chosen.
    void setIgnored(std::vector<unsigned> keycodes);

    std::optional<KeyChoice> forCodePoint(char32_t codePoint) const;
    std::optional<KeyChoice> forKeysym(std::uint32_t keysym) const;

    // The key that carries `keysym` on the first level of some other group, for a shortcut such
    // as Ctrl+V on a layout group without V: toolkits read Ctrl with a key of another script as
    // that key's Latin letter. Pressed as it is, in the active group.
    std::optional<KeyChoice> shortcutKey(std::uint32_t keysym) const;

    // Keycodes 9..255 with no symbols in any group: they can carry what the keymap lacks.
    std::vector<unsigned> emptyKeycodes() const;
    // The level-3 (AltGr) shift key and the modifiers it sets, when the keymap has one.
    std::optional<unsigned> levelThreeKey() const { return m_levelThreeKey; }
    unsigned levelThreeModifiers() const { return m_levelThreeModifiers; }
    std::optional<unsigned> shiftKey() const { return m_shiftKey; }

private:
    void findModifierKeys();
    void buildIndex() const;

    std::shared_ptr<xkb_keymap> m_keymap;
    unsigned m_group = 0;
    unsigned m_locked = 0;
    std::vector<unsigned> m_ignored;
    std::optional<unsigned> m_shiftKey;
    std::optional<unsigned> m_levelThreeKey;
    unsigned m_levelThreeModifiers = 0;
    std::optional<unsigned> m_levelFiveKey;

    mutable bool m_indexed = false;
    mutable std::unordered_map<char32_t, KeyChoice> m_byCodePoint;
    mutable std::unordered_map<std::uint32_t, KeyChoice> m_byKeysym;
};
