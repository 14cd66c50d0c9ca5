// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "typing/core/LayoutIndex.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The keys of one layout of the user's keymap, for a keyboard that can only press keys (KWin's
// fake input): which key, with which modifier keys held, types a character while that layout is
// active, in evdev key codes. Display-free (xkbcommon only).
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

    // The plainest chord that types `codePoint` on this layout.
    std::optional<Chord> forCodePoint(char32_t codePoint) const;
    // Whether every code point of `character` (one user-perceived character) types on this
    // layout, each on its own key. Tab and line breaks count as typeable: they are keys.
    bool canType(const QString& character) const;

    // The key of a named keysym (Return, Tab, a shortcut's letter) with `modifierMask` (Shift,
    // Control, Alt bits of this keymap) held. A letter the active layout lacks (Ctrl+V on a
    // Cyrillic layout) is pressed where the first layout that has it puts it: applications
    // match shortcuts on that key.
    std::optional<Chord> forShortcut(KeySym keysym, std::uint32_t modifierMask) const;

    std::uint32_t shiftMask() const { return m_index->shiftMask(); }
    std::uint32_t controlMask() const { return m_index->controlMask(); }
    std::uint32_t altMask() const { return m_index->altMask(); }

private:
    explicit LayoutKeys(std::unique_ptr<LayoutIndex> index) : m_index(std::move(index)) {}
    std::optional<Chord> chordFor(const LayoutIndex::Place& place, std::uint32_t extra) const;

    std::unique_ptr<LayoutIndex> m_index;
};
