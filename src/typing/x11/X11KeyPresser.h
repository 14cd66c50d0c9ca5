// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "typing/core/LayoutIndex.h"
#include "typing/core/SpareKeyAllocator.h"

#include <memory>

class X11Connection;
class X11Keymap;

// Presses keys through XTEST on the keymap as last read: a symbol's key with the modifier keys
// its level needs, and those a shortcut asks for. A modifier the user holds is neither pressed
// nor released again (a fake release would leave it stuck up). Main thread only.
class X11KeyPresser
{
public:
    X11KeyPresser(std::shared_ptr<X11Connection> connection, const X11Keymap& keymap);

    // Presses and releases `place` with `extraModifiers` (real modifier bits) held around it;
    // `held` are the modifiers the user holds now. Sends without flushing.
    void press(const LayoutIndex::Place& place, unsigned extraModifiers, unsigned held) const;
    // How to reach a spare key's level: Shift for the second, level 3 for the third, both for
    // the fourth.
    LayoutIndex::Place placeOf(const SpareKeyAllocator::Slot& slot) const;

private:
    std::shared_ptr<X11Connection> m_x11;
    const X11Keymap& m_keymap;
};
