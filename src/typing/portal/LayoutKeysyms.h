// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <unordered_map>

// Which characters the user's current layout can type, and the keysym that types each: the
// symbols of the keymap's first layout on its first three levels (plain, Shift, AltGr), which is
// what the compositor finds a key for when it is handed a keysym. Keypad keys are left out (they
// read differently with Num Lock). Display-free (xkbcommon only).
class LayoutKeysyms
{
public:
    // From XKB keymap text as the compositor sends it; empty or unreadable text gives the
    // system's default keymap ("us" unless XKB_DEFAULT_* say otherwise).
    static LayoutKeysyms fromKeymapText(const QByteArray& text);

    // The keysym on the layout that types `codePoint`; nullopt when the layout has none.
    std::optional<std::uint32_t> keysymFor(char32_t codePoint) const;
    bool isEmpty() const { return m_keysyms.empty(); }

private:
    std::unordered_map<char32_t, std::uint32_t> m_keysyms;
};
