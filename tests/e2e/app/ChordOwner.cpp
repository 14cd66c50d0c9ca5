// Another program that owns a Ctrl+Alt chord: grabs it on the root window (with every Caps Lock /
// Num Lock variant), says "ready", and holds it until it is terminated.
// Usage: keyloom_test_chord_owner KEYSYM-DIGIT   (e.g. 3)
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] < '0' || argv[1][0] > '9')
        return 2;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // The keycode whose first symbol is the digit.
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, uint8_t(count)),
        nullptr);
    if (!mapping)
        return 1;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
    xcb_keycode_t keycode = 0;
    for (int i = 0; i < count && !keycode; ++i) {
        if (syms[i * mapping->keysyms_per_keycode] == xcb_keysym_t(argv[1][0]))
            keycode = xcb_keycode_t(setup->min_keycode + i);
    }
    std::free(mapping);
    if (!keycode)
        return 1;
    const uint16_t lock = XCB_MOD_MASK_LOCK, numLock = XCB_MOD_MASK_2;
    for (uint16_t locks : {uint16_t(0), lock, numLock, uint16_t(lock | numLock)}) {
        xcb_grab_key(connection, 0, screen->root,
                     uint16_t(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | locks), keycode,
                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    // A round trip, so the grabs are in force before anyone is told.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        pause();
}
