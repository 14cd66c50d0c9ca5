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

    virtual ~HotKeyBackend() = default;

    // Called once, before the first grab. The handler receives the id of every press.
    virtual void installHandler(PressHandler handler) = 0;
    // False when the chord cannot be had (another program owns it, unknown key, no display).
    virtual bool grab(uint32_t id, const Chord& chord) = 0;
    // Where the hot keys come from and, when they cannot work, what the user can do; one or
    // two sentences for the settings window, empty when there is nothing to say.
    virtual QString status() const { return {}; }
};
