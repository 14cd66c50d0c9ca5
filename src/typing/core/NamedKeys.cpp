// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "NamedKeys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace {
std::optional<std::uint32_t> keysymForKeyCode(std::uint16_t keyCode)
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
} // namespace

std::optional<NamedKey> namedKey(const Keystroke& keystroke)
{
    if (keystroke.kind != Keystroke::Kind::key)
        return std::nullopt;
    const std::optional<std::uint32_t> keysym = keysymForKeyCode(keystroke.keyCode);
    if (!keysym)
        return std::nullopt;
    NamedKey key;
    key.keysym = *keysym;
    key.control = (keystroke.flags & (Keystroke::commandFlag | Keystroke::controlFlag)) != 0;
    key.alt = (keystroke.flags & Keystroke::optionFlag) != 0;
    key.shift = (keystroke.flags & Keystroke::shiftFlag) != 0;
    return key;
}

std::uint32_t keysymForCodePoint(char32_t codePoint)
{
    if ((codePoint >= 0x20 && codePoint <= 0x7e) || (codePoint >= 0xa0 && codePoint <= 0xff))
        return codePoint;
    return 0x01000000u + codePoint;
}
