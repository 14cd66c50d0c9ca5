// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once
// Grabs a key on the root window for the small programs that stand in for other programs' key
// bindings in the end-to-end tests.
#include <xcb/xcb.h>

#include <cstdlib>
#include <initializer_list>

// The keycode whose first symbol is `keysym` (0 when none is).
inline xcb_keycode_t firstKeycodeFor(xcb_connection_t* connection, xcb_keysym_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, uint8_t(count)),
        nullptr);
    if (!mapping)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
    xcb_keycode_t keycode = 0;
    for (int i = 0; i < count && !keycode; ++i) {
        if (syms[i * mapping->keysyms_per_keycode] == keysym)
            keycode = xcb_keycode_t(setup->min_keycode + i);
    }
    std::free(mapping);
    return keycode;
}

// Grabs `modifiers` + the key whose first symbol is `keysym` on the root window, with every
// Caps Lock / Num Lock variant, and returns once the grabs are in force. False when the layout
// has no such key.
inline bool grabOnRoot(xcb_connection_t* connection, uint16_t modifiers, xcb_keysym_t keysym)
{
    const xcb_keycode_t keycode = firstKeycodeFor(connection, keysym);
    if (!keycode)
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint16_t lock = XCB_MOD_MASK_LOCK, numLock = XCB_MOD_MASK_2;
    for (uint16_t locks : {uint16_t(0), lock, numLock, uint16_t(lock | numLock)}) {
        xcb_grab_key(connection, 0, screen->root, uint16_t(modifiers | locks), keycode,
                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    // A round trip, so the grabs are in force before anyone is told.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return true;
}
