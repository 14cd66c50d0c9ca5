// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// Another program that owns a Ctrl+Alt chord: grabs it on the root window (with every Caps Lock /
// Num Lock variant), says "ready", and holds it until it is terminated.
// Usage: keyloom_test_chord_owner KEYSYM-DIGIT   (e.g. 3)
#include "../RootKeyGrab.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] < '0' || argv[1][0] > '9')
        return 2;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) ||
        !grabOnRoot(connection, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, xcb_keysym_t(argv[1][0])))
        return 1;
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        pause();
}
