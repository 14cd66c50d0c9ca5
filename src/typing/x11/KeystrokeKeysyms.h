// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "typing/Keystroke.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdint>
#include <optional>

// The keysym of a named key of the typing engine (Return, Tab, V, Insert), shared by the X11 and
// the Wayland posters; nullopt for a key code it does not name.
inline std::optional<std::uint32_t> keysymForKeyCode(std::uint16_t keyCode)
{
    switch (keyCode) {
    case Keystroke::returnKey:
        return XKB_KEY_Return;
    case Keystroke::tabKey:
        return XKB_KEY_Tab;
    case Keystroke::vKey:
        return XKB_KEY_v;
    case Keystroke::insertKey:
        return XKB_KEY_Insert;
    default:
        return std::nullopt;
    }
}
