// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// The keyboard of a headless test seat: a virtual keyboard that stays for the whole session (a
// seat without one loses the first keys of a new virtual keyboard) and presses chords when told.
// Usage: keyloom_test_seat_keyboard [LAYOUT]   (default "us")
// Commands on stdin, one per line:
//   chord ctrl+alt+1      press and release the chord (ctrl, alt, shift, super + one key name)
//   keymap full           the layout with every other named key bound too (no key left free)
//   keymap plain          the layout as it was
// Prints "ready" once its keymap is on the seat; exits when stdin closes.
#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {
wl_seat* seat = nullptr;
zwp_virtual_keyboard_manager_v1* manager = nullptr;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (!std::strcmp(interface, wl_seat_interface.name) && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (!std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name))
        manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}
void globalRemove(void*, wl_registry*, uint32_t) {}

struct Keyboard
{
    zwp_virtual_keyboard_v1* device = nullptr;
    xkb_keymap* keymap = nullptr;
    uint32_t time = 0;

    // The keycode of the first key whose first level is `name`.
    uint32_t keycode(const std::string& name) const
    {
        const xkb_keysym_t wanted = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap);
             code <= xkb_keymap_max_keycode(keymap); ++code) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms) == 1 &&
                syms[0] == wanted)
                return code;
        }
        return 0;
    }
    uint32_t mask(const char* modifier) const
    {
        const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, modifier);
        return index == XKB_MOD_INVALID ? 0 : 1u << index;
    }
    void key(uint32_t code, bool down)
    {
        zwp_virtual_keyboard_v1_key(device, time += 10, code - 8,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED
                                         : WL_KEYBOARD_KEY_STATE_RELEASED);
    }

    // Hands `text` to the compositor as this keyboard's keymap; a modifiers event makes this
    // the seat's keyboard again, so every client is sent the keymap.
    bool upload(const std::string& text, wl_display* display)
    {
        const size_t size = text.size() + 1;
        const int fd = memfd_create("seat-keymap", MFD_CLOEXEC);
        if (fd < 0)
            return false;
        const bool written = write(fd, text.c_str(), size) == ssize_t(size);
        if (written) {
            zwp_virtual_keyboard_v1_keymap(device, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                           uint32_t(size));
            // Only a change of modifiers is an event: Shift on and off again.
            zwp_virtual_keyboard_v1_modifiers(device, mask(XKB_MOD_NAME_SHIFT), 0, 0, 0);
            zwp_virtual_keyboard_v1_modifiers(device, 0, 0, 0, 0);
        }
        close(fd);
        wl_display_roundtrip(display);
        return written;
    }

    // `text` with a symbol on every named key that has none: no key is left free to bind.
    std::string full(const std::string& text) const
    {
        std::string keys;
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap) + 1;
             code <= xkb_keymap_max_keycode(keymap); ++code) {
            const char* name = xkb_keymap_key_get_name(keymap, code);
            if (name && xkb_keymap_num_layouts_for_key(keymap, code) == 0)
                keys += std::string("\tkey <") + name + "> { [ VoidSymbol ] };\n";
        }
        const size_t section = text.find("xkb_symbols");
        const size_t close = section == std::string::npos ? section : text.find("\n};", section);
        if (close == std::string::npos)
            return text;
        return text.substr(0, close + 1) + keys + text.substr(close + 1);
    }

    bool chord(const std::string& spec, wl_display* display)
    {
        std::vector<std::pair<uint32_t, uint32_t>> modifiers; // keycode, mask
        std::stringstream parts(spec);
        std::string part, last;
        std::vector<std::string> names;
        while (std::getline(parts, part, '+'))
            names.push_back(part);
        if (names.empty())
            return false;
        last = names.back();
        names.pop_back();
        for (const std::string& name : names) {
            if (name == "ctrl")
                modifiers.push_back({keycode("Control_L"), mask(XKB_MOD_NAME_CTRL)});
            else if (name == "alt")
                modifiers.push_back({keycode("Alt_L"), mask(XKB_MOD_NAME_ALT)});
            else if (name == "shift")
                modifiers.push_back({keycode("Shift_L"), mask(XKB_MOD_NAME_SHIFT)});
            else if (name == "super")
                modifiers.push_back({keycode("Super_L"), mask(XKB_MOD_NAME_LOGO)});
            else
                return false;
        }
        const uint32_t code = keycode(last);
        if (!code)
            return false;
        uint32_t held = 0;
        for (const auto& [modifierCode, bit] : modifiers) {
            key(modifierCode, true);
            held |= bit;
            zwp_virtual_keyboard_v1_modifiers(device, held, 0, 0, 0);
        }
        key(code, true);
        wl_display_roundtrip(display);
        usleep(30000);
        key(code, false);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
            key(it->first, false);
            held &= ~it->second;
            zwp_virtual_keyboard_v1_modifiers(device, held, 0, 0, 0);
        }
        wl_display_roundtrip(display);
        return true;
    }
};
} // namespace

int main(int argc, char** argv)
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "seat keyboard: no compositor\n");
        return 1;
    }
    static const wl_registry_listener listener = {global, globalRemove};
    wl_registry_add_listener(wl_display_get_registry(display), &listener, nullptr);
    wl_display_roundtrip(display);
    if (!seat || !manager) {
        std::fprintf(stderr, "seat keyboard: the compositor offers no virtual keyboard\n");
        return 1;
    }

    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_rule_names names{};
    names.layout = argc > 1 ? argv[1] : "us";
    Keyboard keyboard;
    keyboard.keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    char* text = keyboard.keymap
                     ? xkb_keymap_get_as_string(keyboard.keymap, XKB_KEYMAP_FORMAT_TEXT_V1)
                     : nullptr;
    if (!text) {
        std::fprintf(stderr, "seat keyboard: cannot compile layout %s\n", names.layout);
        return 1;
    }
    const std::string plain = text;
    std::free(text);
    keyboard.device = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
    if (!keyboard.upload(plain, display))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);

    std::string line;
    char buffer[256];
    for (;;) {
        pollfd fds[2] = {{0, POLLIN, 0}, {wl_display_get_fd(display), POLLIN, 0}};
        wl_display_flush(display);
        if (poll(fds, 2, -1) < 0)
            break;
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            if (wl_display_dispatch(display) < 0)
                break;
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            const ssize_t n = read(0, buffer, sizeof buffer);
            if (n <= 0)
                break;
            line.append(buffer, size_t(n));
            for (size_t end; (end = line.find('\n')) != std::string::npos;) {
                const std::string command = line.substr(0, end);
                line.erase(0, end + 1);
                bool ok = false;
                if (command.rfind("chord ", 0) == 0)
                    ok = keyboard.chord(command.substr(6), display);
                else if (command == "keymap full")
                    ok = keyboard.upload(keyboard.full(plain), display);
                else if (command == "keymap plain")
                    ok = keyboard.upload(plain, display);
                std::printf("%s\n", ok ? "ok" : "error");
                std::fflush(stdout);
            }
        }
    }
    zwp_virtual_keyboard_v1_destroy(keyboard.device);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
