// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "X11KeyPresser.h"

#include "X11Connection.h"
#include "X11Keymap.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <vector>

namespace {
constexpr unsigned realModifiers[] = {ShiftMask, ControlMask, Mod1Mask, Mod2Mask,
                                      Mod3Mask,  Mod4Mask,    Mod5Mask};
} // namespace

X11KeyPresser::X11KeyPresser(std::shared_ptr<X11Connection> connection, const X11Keymap& keymap)
    : m_x11(std::move(connection)), m_keymap(keymap)
{}

void X11KeyPresser::press(const LayoutIndex::Place& place, unsigned extraModifiers,
                          unsigned held) const
{
    Display* display = m_x11->display();
    std::vector<unsigned> pressed;
    auto down = [&](unsigned keycode) {
        if (std::find(pressed.begin(), pressed.end(), keycode) != pressed.end())
            return;
        XTestFakeKeyEvent(display, keycode, True, CurrentTime);
        pressed.push_back(keycode);
    };
    for (unsigned keycode : place.modifierKeys) {
        const unsigned sets = m_keymap.modifiersOf(keycode);
        if (!sets || (sets & ~held))
            down(keycode);
    }
    for (unsigned bit : realModifiers) {
        if (!(extraModifiers & bit) || (held & bit) || (place.modifiers & bit))
            continue;
        if (const auto key = m_keymap.modifierKey(bit))
            down(*key);
    }
    XTestFakeKeyEvent(display, place.keycode, True, CurrentTime);
    XTestFakeKeyEvent(display, place.keycode, False, CurrentTime);
    for (auto it = pressed.rbegin(); it != pressed.rend(); ++it)
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
}

LayoutIndex::Place X11KeyPresser::placeOf(const SpareKeyAllocator::Slot& slot) const
{
    const LayoutIndex& layout = m_keymap.layout();
    LayoutIndex::Place place;
    place.keycode = slot.keycode;
    if ((slot.level & 1) && layout.shiftKey()) {
        place.modifierKeys.push_back(*layout.shiftKey());
        place.modifiers |= ShiftMask;
    }
    if ((slot.level & 2) && layout.levelThreeKey()) {
        place.modifierKeys.push_back(*layout.levelThreeKey());
        place.modifiers |= layout.levelThreeModifiers();
    }
    return place;
}
