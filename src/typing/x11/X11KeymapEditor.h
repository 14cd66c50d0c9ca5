// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "KeyboardRecord.h"

#include <cstddef>
#include <memory>
#include <vector>

class SpareKeyAllocator;
class X11Connection;
class X11Keymap;

// Changes the server's keymap for spare keys: binds what the allocator holds on each keycode, in
// one change for many keycodes, and puts emptied keycodes back exactly as they were. Each
// binding is written to the keyboard record before the change, so a run that is killed can be
// repaired by the next one (restoreLeftOver). Main thread only.
class X11KeymapEditor
{
public:
    // `record` may be null (no repair after a kill).
    X11KeymapEditor(std::shared_ptr<X11Connection> connection, X11Keymap& keymap,
                    KeyboardRecord* record);

    // Sends the bindings `spare` holds for `keycodes` in one keymap change (an explicit key type
    // per key: the server must not fold an upper-case keysym to lower case). False when the
    // server refused it; our copy of the map is then read anew before the next change.
    bool apply(const SpareKeyAllocator& spare, const std::vector<unsigned>& keycodes);

    // Empties the keycodes a killed run left bound, where they still hold what it bound (a
    // keymap replaced since is the user's now). Returns how many were put back.
    std::size_t restoreLeftOver(const KeyboardRecord::Changes& left);

    // Keymap changes made so far (for the pacing benchmark).
    std::size_t changeCount() const { return m_changeCount; }

private:
    bool send(unsigned first, unsigned last);

    std::shared_ptr<X11Connection> m_x11;
    X11Keymap& m_keymap;
    KeyboardRecord* m_record;
    std::size_t m_changeCount = 0;
};
