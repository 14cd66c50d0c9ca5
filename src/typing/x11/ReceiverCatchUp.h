// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "typing/core/QuietKeys.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class FocusedClientSync;
using Display = struct _XDisplay;

// How far the focused client has got with the spare keys: it must have taken a keymap change
// before a newly bound key is pressed, and must have handled every press of a key before that key
// is rebound (an X client translates a press with the keymap it has when it gets to the event).
// Where the client answers pings (FocusedClientSync) we know it; elsewhere measured delays stand
// in. Main thread only.
class ReceiverCatchUp
{
public:
    using Clock = std::chrono::steady_clock;

    // Without answers from the client: wait this long after a change before pressing a key it
    // bound (Xlib programs such as xterm read the change in order with the presses; this is a
    // margin for clients that take a new keymap late, as browsers do, unless they answer) ...
    static constexpr std::chrono::milliseconds bindSettle{50};
    // ... and before rebinding a key after its last press (xterm fell more than 200 ms behind
    // while drawing glyphs it had not shown before).
    static constexpr std::chrono::milliseconds rebindQuiet{1000};

    ReceiverCatchUp();
    ~ReceiverCatchUp();

    // Watches the focused client of `main`'s server from now on (once; later calls keep it).
    void watch(Display* main);
    // Null before watch().
    FocusedClientSync* sync() const { return m_sync.get(); }

    // `keycodes` changed in the keymap just sent; `keycodes` were pressed just now. Each asks
    // the client for a confirmation behind them.
    void bound(const std::vector<unsigned>& keycodes);
    void pressed(const std::vector<unsigned>& keycodes);

    // Whether the client has handled every press of `keycode` (it may be rebound) ...
    bool mayRebind(unsigned keycode) const;
    // ... and whether it has taken the keymap change that bound it (it may be pressed).
    bool pressable(unsigned keycode) const;

    // Nothing is in flight any more (the keymap was read anew, or we are quitting).
    void forget();

private:
    struct KeyState
    {
        std::uint32_t boundPing = 0;
        Clock::time_point boundAt{};
        bool pressed = false;
        std::uint32_t pressPing = 0;
    };

    std::unique_ptr<FocusedClientSync> m_sync;
    std::unordered_map<unsigned, KeyState> m_keys;
    QuietKeys m_quiet{rebindQuiet};
};
