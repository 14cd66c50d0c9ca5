// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "Chord.h"

#include <QString>

#include <cstdint>
#include <functional>

// The platform's global shortcut service, reduced to what the registry needs: grab one chord
// under an id, and report presses of grabbed chords by id on the main thread.
class HotKeyBackend
{
public:
    using PressHandler = std::function<void(uint32_t id)>;
    // Whether the chord is had: true once it is grabbed, false when it cannot be (another program
    // owns it, a key the desktop cannot name, no display, no service).
    using Answer = std::function<void(bool granted)>;

    virtual ~HotKeyBackend() = default;

    // Called once, before the first grab. The handler receives the id of every press.
    virtual void installHandler(PressHandler handler) = 0;
    // Grabs the chord under `id` and answers exactly once: before returning where the grab is
    // local (a key grab on the display), else later from the event loop (a desktop service's
    // reply); never blocks on another process. A backend destroyed first drops the answer.
    virtual void grab(uint32_t id, const Chord& chord, Answer answer) = 0;
    // Where the hot keys come from and, when they cannot work, what the user can do; one or
    // two sentences for the settings window, empty when there is nothing to say.
    virtual QString status() const { return {}; }
};
