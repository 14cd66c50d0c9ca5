// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// The keyboard of a headless KWin test seat: a fake input device (org_kde_kwin_fake_input) that
// stays for the whole session, so the seat has a keyboard before any client asks for focus, and
// presses keys when told. KWin offers fake input only to a program whose desktop file names it;
// the session script writes one.
// Commands on stdin, one per line:
//   chord ctrl+alt+1      press the keys in order, then release them in reverse (evdev names:
//                         ctrl, alt, shift, space, return, backspace, a…z, 0…9)
//   hold MS ctrl+alt+1    the same, keeping every key down for MS milliseconds (a slow hand)
// Prints "ready" once KWin has the device; exits when stdin closes.
#include "fake-input-client-protocol.h"

#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <linux/input-event-codes.h>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
org_kde_kwin_fake_input* input = nullptr;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    if (!std::strcmp(interface, org_kde_kwin_fake_input_interface.name) && version >= 4)
        input = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}
void globalRemove(void*, wl_registry*, uint32_t) {}

uint32_t keyCode(const std::string& name)
{
    static const std::map<std::string, uint32_t> named = {
        {"ctrl", KEY_LEFTCTRL}, {"alt", KEY_LEFTALT},  {"shift", KEY_LEFTSHIFT},
        {"space", KEY_SPACE},   {"return", KEY_ENTER}, {"backspace", KEY_BACKSPACE},
        {"1", KEY_1},           {"2", KEY_2},          {"3", KEY_3},
        {"4", KEY_4},           {"5", KEY_5},          {"6", KEY_6},
        {"7", KEY_7},           {"8", KEY_8},          {"9", KEY_9},
        {"0", KEY_0},           {"a", KEY_A},          {"v", KEY_V},
        {"c", KEY_C},           {"x", KEY_X},
    };
    const auto it = named.find(name);
    return it == named.end() ? 0 : it->second;
}
} // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener listener = {global, globalRemove};
    wl_registry_add_listener(registry, &listener, nullptr);
    wl_display_roundtrip(display);
    if (!input) {
        std::fprintf(stderr, "KWin offers no fake input to this program\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(input, "Keyloom tests", "press keys in tests");
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);

    std::string line;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
        line = buffer;
        std::istringstream words(line);
        std::string command, chord;
        int holdMs = 0;
        words >> command;
        if (command == "hold")
            words >> holdMs;
        else if (command != "chord")
            continue;
        words >> chord;
        std::vector<uint32_t> keys;
        std::stringstream parts(chord);
        for (std::string part; std::getline(parts, part, '+');) {
            for (char& c : part)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            if (const uint32_t code = keyCode(part))
                keys.push_back(code);
            else
                std::fprintf(stderr, "unknown key %s\n", part.c_str());
        }
        for (uint32_t key : keys)
            org_kde_kwin_fake_input_keyboard_key(input, key, WL_KEYBOARD_KEY_STATE_PRESSED);
        if (holdMs > 0) {
            wl_display_flush(display);
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        }
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            org_kde_kwin_fake_input_keyboard_key(input, *it, WL_KEYBOARD_KEY_STATE_RELEASED);
        if (wl_display_roundtrip(display) < 0)
            return 1;
    }
    wl_display_disconnect(display);
    return 0;
}
