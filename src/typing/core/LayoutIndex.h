// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct xkb_context;
struct xkb_keymap;

// What a poster can reach of a keyboard map.
struct LayoutReach
{
    // The layout the keyboard types with now; nullopt for a poster that chooses the layout with
    // each key (then the first layout that has a symbol wins).
    std::optional<std::uint32_t> layout = 0;
    // Levels below this only (a compositor that finds the key itself reaches three).
    std::uint32_t levels = 8;
    // Keycodes up to this one: an X server's are 8 bits; a Wayland seat's go higher.
    unsigned lastKeycode = 255;
};

// Every keycode of the keymap.
constexpr unsigned anyKeycode = 0xffffffffu;

// Which key and level types each character on a keyboard map (xkbcommon), for every poster: the
// key, the layout it sits on, and the modifier keys to hold for its level (Shift, the level-3 and
// level-5 shift keys; never Control, Alt or a lock, which would make the press a shortcut or
// change the keyboard). Keypad keys are left out: they read differently with Num Lock.
// Display-free; keycodes are XKB's (evdev + 8).
class LayoutIndex
{
public:
    using KeySym = std::uint32_t;

    using Reach = LayoutReach;

    // One way to type a symbol: hold `modifierKeys` (in order), press and release `keycode`
    // with `layout` in effect, release the modifier keys in reverse. `modifiers` is the real
    // modifier mask those keys set, `level` the level they select.
    struct Place
    {
        unsigned keycode = 0;
        std::uint32_t layout = 0;
        std::uint32_t level = 0;
        KeySym keysym = 0;
        std::vector<unsigned> modifierKeys;
        std::uint32_t modifiers = 0;

        friend bool operator==(const Place&, const Place&) = default;
    };

    // Takes its own reference to `keymap`.
    explicit LayoutIndex(xkb_keymap* keymap, Reach reach = {});
    // nullptr when `text` is empty or does not compile, unless `orDefault`: then the system's
    // default keymap (XKB_DEFAULT_* and the "us" fallback) stands in.
    static std::unique_ptr<LayoutIndex> fromText(const QByteArray& text, Reach reach = {},
                                                 bool orDefault = false);

    xkb_keymap* keymap() const { return m_keymap.get(); }
    std::uint32_t layoutCount() const;

    // The layout in effect and the locked modifiers (Num Lock, ...; Caps Lock does not count, a
    // delivery releases it), for a poster that follows the keyboard's state.
    void setState(std::uint32_t layout, std::uint32_t lockedModifiers);
    // Keycodes whose symbols are ours for the moment (bound spare keys): never chosen.
    void setIgnored(std::vector<unsigned> keycodes);

    // The plainest way to type `codePoint` (a printable one), or `keysym`, within reach.
    std::optional<Place> forCodePoint(char32_t codePoint) const;
    std::optional<Place> forKeysym(KeySym keysym) const;
    // The key of a shortcut's letter: within reach when it is, else where the first layout that
    // has it puts it on its first level (Ctrl+V on a Cyrillic layout: toolkits read Ctrl with a
    // key of another script as that key's Latin letter). Pressed as it is, in the active layout.
    std::optional<Place> shortcutKey(KeySym keysym) const;

    // Named keycodes within reach, from 9 up, with no symbols in any layout: room for extra
    // symbols.
    std::vector<unsigned> emptyKeycodes() const;

    // Keys that set a modifier while held (Shift, Control, Alt, the level-3 shift...), by the
    // one real modifier each sets.
    std::optional<unsigned> modifierKey(std::uint32_t modifier) const;
    std::optional<unsigned> shiftKey() const { return m_shiftKey; }
    std::optional<unsigned> levelThreeKey() const { return m_levelThreeKey; }
    std::uint32_t levelThreeModifiers() const { return m_levelThreeModifiers; }
    // The masks of Shift, Control and Alt (Mod1) on this keymap.
    std::uint32_t shiftMask() const { return m_shift; }
    std::uint32_t controlMask() const { return m_control; }
    std::uint32_t altMask() const { return m_alt; }

private:
    unsigned lastKeycode() const;
    void findModifierKeys();
    void buildIndex() const;

    std::shared_ptr<xkb_keymap> m_keymap;
    Reach m_reach;
    std::uint32_t m_locked = 0;
    std::vector<unsigned> m_ignored;
    std::optional<unsigned> m_shiftKey;
    std::optional<unsigned> m_levelThreeKey;
    std::uint32_t m_levelThreeModifiers = 0;
    std::optional<unsigned> m_levelFiveKey;
    std::unordered_map<std::uint32_t, unsigned> m_modifierKeys;
    std::uint32_t m_shift = 0;
    std::uint32_t m_control = 0;
    std::uint32_t m_alt = 0;

    mutable bool m_indexed = false;
    mutable std::unordered_map<char32_t, Place> m_byCodePoint;
    mutable std::unordered_map<KeySym, Place> m_byKeysym;
};
