// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "typing/Keystroke.h"

#include <cstdint>
#include <optional>

// A named key of the typing engine as every poster presses it: its keysym and the modifiers its
// flags ask for (Command and Control both mean Control; Option means Alt).
struct NamedKey
{
    std::uint32_t keysym = 0;
    bool control = false;
    bool alt = false;
    bool shift = false;

    friend bool operator==(const NamedKey&, const NamedKey&) = default;
};

// The key a `Keystroke::Kind::key` keystroke names (Return, Tab, V, Insert); nullopt for a key
// code that names none, or for a character keystroke.
std::optional<NamedKey> namedKey(const Keystroke& keystroke);

// The keysym that carries a code point: Latin-1 as is, everything else as a Unicode keysym
// (0x01000000 + the code point), which every toolkit turns back into the code point.
std::uint32_t keysymForCodePoint(char32_t codePoint);
