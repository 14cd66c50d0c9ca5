// A window manager's key binding, as i3 or a desktop's custom shortcuts make one: grabs Super+KEY
// on the root window (with every Caps Lock / Num Lock variant) and runs COMMAND through sh on the
// first press, while the keys are still down (later presses, such as the key repeating when a
// loaded machine holds it long, only print). Prints "ready" once the grab holds and
// "pressed TIME" for each press. Usage: keyloom_test_key_binder LETTER COMMAND
#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3 || argv[1][0] < 'a' || argv[1][0] > 'z')
        return 2;
    std::signal(SIGCHLD, SIG_IGN); // children are reaped for us
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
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
        xcb_grab_key(connection, 0, screen->root, uint16_t(XCB_MOD_MASK_4 | locks), keycode,
                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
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
