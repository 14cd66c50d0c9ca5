// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct xkb_context;
struct xkb_keymap;

// The keys of one layout of the user's keymap, for a keyboard that can only press keys (KWin's
// fake input): which key, with which modifier keys held, types a character while that layout is
// active. Display-free (xkbcommon only).
class LayoutKeys
{
public:
    using KeySym = std::uint32_t;

    // One key to press with modifier keys held around it; evdev key codes.
    struct Chord
    {
        std::uint32_t key = 0;
        std::vector<std::uint32_t> modifiers;

        friend bool operator==(const Chord&, const Chord&) = default;
    };

    // Parses XKB keymap text for its layout `layout` (as KWin numbers the configured layouts);
    // nullptr when the text is empty or does not compile.
    static std::unique_ptr<LayoutKeys> fromText(const QByteArray& text, std::uint32_t layout);
    ~LayoutKeys();
    LayoutKeys(const LayoutKeys&) = delete;
    LayoutKeys& operator=(const LayoutKeys&) = delete;

    std::uint32_t layout() const { return m_layout; }
    std::uint32_t layoutCount() const { return m_layoutCount; }

    // The plainest chord that types `codePoint` on this layout; keypad keys are left out (they
    // read differently with Num Lock).
    std::optional<Chord> forCodePoint(char32_t codePoint) const;
    // Whether every code point of `character` (one user-perceived character) types on this
    // layout, each on its own key. Tab and line breaks count as typeable: they are keys.
    bool canType(const QString& character) const;

    // The key of a named keysym (Return, Tab, a shortcut's letter) with `modifierMask` (Shift,
    // Control, Alt bits of this keymap) held. A letter the active layout lacks (Ctrl+V on a
    // Cyrillic layout) is pressed where the first layout that has it puts it: applications
    // match shortcuts on that key.
    std::optional<Chord> forShortcut(KeySym keysym, std::uint32_t modifierMask) const;

    std::uint32_t shiftMask() const { return m_shift; }
    std::uint32_t controlMask() const { return m_control; }
    std::uint32_t altMask() const { return m_alt; }

    // The keysym that stands for one code point: Latin-1 as is, every other a Unicode keysym.
    static KeySym keysymFor(char32_t codePoint);

private:
    LayoutKeys(xkb_context* context, xkb_keymap* keymap, std::uint32_t layout);
    void index();
    std::optional<Chord> chordFor(std::uint32_t keycode, std::uint32_t mask) const;

    struct Place
    {
        std::uint32_t keycode = 0; // XKB numbering (evdev + 8)
        std::uint32_t mask = 0;
        int level = 0;
    };

    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    std::uint32_t m_layout = 0;
    std::uint32_t m_layoutCount = 0;
    std::map<char32_t, Place> m_byCodePoint;
    std::map<KeySym, Place> m_byKeysym;     // on the active layout
    std::map<KeySym, Place> m_shortcutKeys; // on the first layout that has the keysym
    std::map<std::uint32_t, std::uint32_t> m_modifierKeys; // modifier bit -> XKB keycode
    std::uint32_t m_shift = 0;
    std::uint32_t m_control = 0;
    std::uint32_t m_alt = 0;
};
