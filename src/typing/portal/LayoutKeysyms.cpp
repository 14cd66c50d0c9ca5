// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "LayoutKeysyms.h"

#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace {
constexpr xkb_level_index_t levelsTheCompositorReaches = 3;

bool isKeypad(xkb_keysym_t keysym)
{
    return keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_Equal;
}
} // namespace

LayoutKeysyms LayoutKeysyms::fromKeymapText(const QByteArray& text)
{
    LayoutKeysyms layout;
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(
        xkb_context_new(XKB_CONTEXT_NO_FLAGS), &xkb_context_unref);
    if (!context)
        return layout;
    xkb_keymap* keymap = nullptr;
    if (!text.isEmpty()) {
        const QByteArray terminated = text + '\0';
        keymap = xkb_keymap_new_from_string(context.get(), terminated.constData(),
                                            XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    if (!keymap)
        keymap = xkb_keymap_new_from_names(context.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return layout;
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> owned(keymap, &xkb_keymap_unref);

    // The lowest level wins: fewer modifiers for the compositor to hold.
    for (xkb_level_index_t level = 0; level < levelsTheCompositorReaches; ++level) {
        for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap);
             key <= xkb_keymap_max_keycode(keymap); ++key) {
            if (level >= xkb_keymap_num_levels_for_key(keymap, key, 0))
                continue;
            const xkb_keysym_t* syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, key, 0, level, &syms);
            if (count != 1 || isKeypad(syms[0]))
                continue;
            const std::uint32_t codePoint = xkb_keysym_to_utf32(syms[0]);
            if (codePoint >= 0x20 && codePoint != 0x7f)
                layout.m_keysyms.try_emplace(char32_t(codePoint), syms[0]);
        }
    }
    return layout;
}

std::optional<std::uint32_t> LayoutKeysyms::keysymFor(char32_t codePoint) const
{
    const auto it = m_keysyms.find(codePoint);
    if (it == m_keysyms.end())
        return std::nullopt;
    return it->second;
}
