// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "typing/core/LayoutIndex.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct xkb_context;

// The user's keymap, as the compositor hands it to clients, and the keymaps we upload for a
// virtual keyboard: the user's own with extra symbols on keycodes that have none, so every
// ordinary key keeps its keycode and the user's shortcuts keep working in the target window.
// A virtual keyboard selects the layout with each key, so every layout is within reach.
// Display-free (xkbcommon only).
class SeatKeymap
{
public:
    using KeySym = std::uint32_t;
    // Where a symbol sits on the user's keymap: its keycode, the layout to select and the
    // modifiers to hold.
    using Place = LayoutIndex::Place;

    // Parses XKB keymap text; an empty or unreadable text gives the default keymap of this
    // system (XKB_DEFAULT_* and the "us" fallback). nullptr only when not even that compiles.
    static std::unique_ptr<SeatKeymap> fromText(const QByteArray& text);
    ~SeatKeymap();
    SeatKeymap(const SeatKeymap&) = delete;
    SeatKeymap& operator=(const SeatKeymap&) = delete;

    // The keymap in the compositor's normalised form (what we upload to put the user's back).
    const QByteArray& text() const { return m_text; }

    // The key that types `codePoint` with the least modifiers, preferring the first layout.
    std::optional<Place> find(char32_t codePoint) const { return m_index.forCodePoint(codePoint); }
    // The key of a named keysym (Return, a shortcut's letter).
    std::optional<Place> findKeysym(KeySym keysym) const { return m_index.forKeysym(keysym); }

    // Named keycodes without symbols, in ascending order: room for extra symbols.
    const std::vector<unsigned>& freeKeycodes() const { return m_free; }

    // The modifier masks of Shift, Control and Alt (Mod1) on this keymap.
    std::uint32_t shiftMask() const { return m_index.shiftMask(); }
    std::uint32_t controlMask() const { return m_index.controlMask(); }
    std::uint32_t altMask() const { return m_index.altMask(); }

    // The user's keymap plus `bindings` (a free keycode -> one or two keysyms, 0 for an empty
    // second level; level two is reached with Shift), named so the compositor's echo of it can
    // be told apart from the user's own keymap. Empty when it does not compile.
    QByteArray withBindings(const std::map<unsigned, std::array<KeySym, 2>>& bindings,
                            const char* sectionName) const;

    // The keysym that stands for one code point on a free key (as on X11: Latin-1 as is, every
    // other a Unicode keysym); 0 when keymap text cannot name it, so no key can carry it.
    static KeySym keysymFor(char32_t codePoint);

private:
    SeatKeymap(xkb_context* context, xkb_keymap* keymap);

    xkb_context* m_context = nullptr;
    LayoutIndex m_index;
    QByteArray m_text;
    std::vector<unsigned> m_free;
};
