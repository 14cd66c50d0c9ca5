// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// A window manager's key binding, as i3 or a desktop's custom shortcuts make one: grabs Super+KEY
// on the root window (with every Caps Lock / Num Lock variant) and runs COMMAND through sh on the
// first press, while the keys are still down (later presses, such as the key repeating when a
// loaded machine holds it long, only print). Prints "ready" once the grab holds and
// "pressed TIME" for each press. Usage: keyloom_test_key_binder LETTER COMMAND
#include "../RootKeyGrab.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3 || argv[1][0] < 'a' || argv[1][0] > 'z')
        return 2;
    std::signal(SIGCHLD, SIG_IGN); // children are reaped for us
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) ||
        !grabOnRoot(connection, XCB_MOD_MASK_4, xcb_keysym_t(argv[1][0])))
        return 1;
    std::puts("ready");
    std::fflush(stdout);

    bool ran = false;
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            std::printf("pressed %u\n", reinterpret_cast<xcb_key_press_event_t*>(event)->time);
            std::fflush(stdout);
            if (!ran && fork() == 0) {
                execl("/bin/sh", "sh", "-c", argv[2], static_cast<char*>(nullptr));
                _exit(127);
            }
            ran = true;
        }
        std::free(event);
    }
    return 0;
}
