// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "typing/core/LayoutIndex.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class SpareKeyAllocator;
class X11Connection;
struct _XkbDesc;

// The server's keyboard map as last read, and what typing needs of it: which key types what
// (the layout index, read through xkbcommon), the keys that set each modifier, the spare keycodes
// (no symbols) and how many levels a spare key gets. Our own copy of the map (desc()) is what
// keymap edits start from. Main thread only.
class X11Keymap
{
public:
    // How an empty keycode looked before we bound it, to put it back exactly.
    struct Pristine
    {
        unsigned char ktIndex[4]{};
        unsigned char groupInfo = 0;
        unsigned char width = 0;
    };

    explicit X11Keymap(std::shared_ptr<X11Connection> connection);
    ~X11Keymap();
    X11Keymap(const X11Keymap&) = delete;
    X11Keymap& operator=(const X11Keymap&) = delete;

    // Reads the map anew; false when it cannot be read.
    bool load();
    bool isLoaded() const { return m_xkb && m_layout; }

    _XkbDesc* desc() const { return m_xkb; }
    LayoutIndex& layout() { return *m_layout; }
    const LayoutIndex& layout() const { return *m_layout; }

    // Keycodes from 9 on without symbols, ascending: where missing symbols can go.
    const std::vector<unsigned>& emptyKeycodes() const { return m_empty; }
    // Four levels where a level-3 key exists and the map has a key type that reaches them with
    // Shift and level 3 alone; else two. spareType() is that key type.
    int spareLevels() const { return m_levels; }
    int spareType() const { return m_levelType; }
    const Pristine* pristine(unsigned keycode) const;

    // Whether every spare keycode still holds what `spare` bound: the map was not replaced
    // meanwhile (setxkbmap, a layout switcher).
    bool holds(const SpareKeyAllocator& spare) const;

    // The real modifiers `keycode` sets (the server's modifier map), and the key that sets
    // `modifier` while held (not a lock), as the layout index found it.
    unsigned modifiersOf(unsigned keycode) const;
    std::optional<unsigned> modifierKey(unsigned modifier) const;

    // Hands the layout group and locks in effect to the layout index; returns the modifiers
    // held now.
    unsigned readState();

private:
    std::shared_ptr<X11Connection> m_x11;
    _XkbDesc* m_xkb = nullptr;
    std::optional<LayoutIndex> m_layout;
    const void* m_xkbSetUpFor = nullptr; // the connection xkbcommon's XKB is set up on
    std::vector<unsigned> m_empty;
    std::unordered_map<unsigned, Pristine> m_pristine;
    int m_levels = 2;
    int m_levelType = 1;
};
