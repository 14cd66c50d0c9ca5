// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "LayoutKeys.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <bit>

namespace {
// evdev numbers keys from 0; XKB from 8.
constexpr std::uint32_t evdevOffset = 8;

bool isKeypad(xkb_keysym_t keysym)
{
    return keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_9;
}

bool isPrintable(std::uint32_t codePoint)
{
    return codePoint >= 0x20 && codePoint != 0x7f && !(codePoint >= 0x80 && codePoint < 0xa0);
}

struct StateDeleter
{
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
using State = std::unique_ptr<xkb_state, StateDeleter>;
} // namespace

LayoutKeys::KeySym LayoutKeys::keysymFor(char32_t codePoint)
{
    if ((codePoint >= 0x20 && codePoint <= 0x7e) || (codePoint >= 0xa0 && codePoint <= 0xff))
        return codePoint;
    return xkb_utf32_to_keysym(codePoint);
}

std::unique_ptr<LayoutKeys> LayoutKeys::fromText(const QByteArray& text, std::uint32_t layout)
{
    if (text.isEmpty())
        return nullptr;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return nullptr;
    xkb_keymap* keymap = xkb_keymap_new_from_string(
        context, text.constData(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        xkb_context_unref(context);
        return nullptr;
    }
    return std::unique_ptr<LayoutKeys>(new LayoutKeys(context, keymap, layout));
}

LayoutKeys::LayoutKeys(xkb_context* context, xkb_keymap* keymap, std::uint32_t layout)
    : m_context(context), m_keymap(keymap)
{
    m_layoutCount = xkb_keymap_num_layouts(m_keymap);
    m_layout = m_layoutCount ? layout % m_layoutCount : 0;
    auto mask = [this](const char* name) -> std::uint32_t {
        const xkb_mod_index_t index = xkb_keymap_mod_get_index(m_keymap, name);
        return index == XKB_MOD_INVALID ? 0 : 1u << index;
    };
    m_shift = mask(XKB_MOD_NAME_SHIFT);
    m_control = mask(XKB_MOD_NAME_CTRL);
    m_alt = mask(XKB_MOD_NAME_ALT);
    index();
}

LayoutKeys::~LayoutKeys()
{
    xkb_keymap_unref(m_keymap);
    xkb_context_unref(m_context);
}

void LayoutKeys::index()
{
    const xkb_keycode_t min = xkb_keymap_min_keycode(m_keymap);
    const xkb_keycode_t max = xkb_keymap_max_keycode(m_keymap);

    // Keys that hold one modifier while pressed (Shift, Control, Alt, AltGr), lowest first; a
    // lock (Caps Lock) or a layout switch is no use for a single chord.
    for (xkb_keycode_t keycode = min; keycode <= max; ++keycode) {
        State state(xkb_state_new(m_keymap));
        if (!state)
            return;
        xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, m_layout);
        xkb_state_update_key(state.get(), keycode, XKB_KEY_DOWN);
        const std::uint32_t held = xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED);
        if (std::popcount(held) == 1 && !m_modifierKeys.contains(held))
            m_modifierKeys[held] = keycode;
    }
    std::uint32_t reachable = 0;
    for (const auto& [bit, keycode] : m_modifierKeys)
        reachable |= bit;

    State check(xkb_state_new(m_keymap));
    if (!check)
        return;
    auto keep = [](auto& map, auto key, const Place& place) {
        auto it = map.find(key);
        if (it == map.end() || place.level < it->second.level)
            map[key] = place;
    };
    for (xkb_keycode_t keycode = min; keycode <= max; ++keycode) {
        const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(m_keymap, keycode);
        for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
            const xkb_level_index_t levels =
                xkb_keymap_num_levels_for_key(m_keymap, keycode, layout);
            for (xkb_level_index_t level = 0; level < levels; ++level) {
                const xkb_keysym_t* syms = nullptr;
                if (xkb_keymap_key_get_syms_by_level(m_keymap, keycode, layout, level, &syms) != 1)
                    continue;
                if (isKeypad(syms[0]))
                    continue;
                xkb_mod_mask_t masks[16];
                const size_t count =
                    xkb_keymap_key_get_mods_for_level(m_keymap, keycode, layout, level, masks, 16);
                // The combination with the fewest modifiers that keys can hold.
                std::optional<std::uint32_t> modifiers;
                for (size_t i = 0; i < count; ++i) {
                    if ((masks[i] & ~reachable) != 0)
                        continue;
                    if (!modifiers || std::popcount(masks[i]) < std::popcount(*modifiers))
                        modifiers = masks[i];
                }
                if (!modifiers)
                    continue;
                const Place place{keycode, *modifiers, int(level)};
                // Shortcut keys: the first layout that has the keysym.
                if (!m_shortcutKeys.contains(syms[0]) ||
                    (layout == 0 && level < xkb_level_index_t(m_shortcutKeys[syms[0]].level)))
                    m_shortcutKeys[syms[0]] = place;
                // Typing: only what this key gives while the active layout is locked.
                xkb_state_update_mask(check.get(), *modifiers, 0, 0, 0, 0, m_layout);
                if (xkb_state_key_get_layout(check.get(), keycode) != layout ||
                    xkb_state_key_get_one_sym(check.get(), keycode) != syms[0])
                    continue;
                keep(m_byKeysym, syms[0], place);
                const std::uint32_t codePoint = xkb_keysym_to_utf32(syms[0]);
                if (isPrintable(codePoint))
                    keep(m_byCodePoint, char32_t(codePoint), place);
            }
        }
    }
}

std::optional<LayoutKeys::Chord> LayoutKeys::chordFor(std::uint32_t keycode,
                                                      std::uint32_t mask) const
{
    Chord chord{keycode - evdevOffset, {}};
    for (std::uint32_t bit = 1; bit != 0 && bit <= mask; bit <<= 1) {
        if (!(mask & bit))
            continue;
        const auto it = m_modifierKeys.find(bit);
        if (it == m_modifierKeys.end())
            return std::nullopt;
        chord.modifiers.push_back(it->second - evdevOffset);
    }
    return chord;
}

std::optional<LayoutKeys::Chord> LayoutKeys::forCodePoint(char32_t codePoint) const
{
    if (const auto it = m_byCodePoint.find(codePoint); it != m_byCodePoint.end())
        return chordFor(it->second.keycode, it->second.mask);
    // Code points without a printable form (none typed today) by their keysym.
    if (const auto it = m_byKeysym.find(keysymFor(codePoint));
        !isPrintable(codePoint) && it != m_byKeysym.end())
        return chordFor(it->second.keycode, it->second.mask);
    return std::nullopt;
}

bool LayoutKeys::canType(const QString& character) const
{
    if (character == QLatin1String("\n") || character == QLatin1String("\r\n") ||
        character == QLatin1String("\r") || character == QLatin1String("\t"))
        return true;
    const QList<uint> codePoints = character.toUcs4();
    if (codePoints.isEmpty())
        return false;
    for (uint codePoint : codePoints) {
        if (!forCodePoint(char32_t(codePoint)))
            return false;
    }
    return true;
}

std::optional<LayoutKeys::Chord> LayoutKeys::forShortcut(KeySym keysym,
                                                         std::uint32_t modifierMask) const
{
    const Place* place = nullptr;
    if (const auto it = m_byKeysym.find(keysym); it != m_byKeysym.end())
        place = &it->second;
    else if (const auto other = m_shortcutKeys.find(keysym); other != m_shortcutKeys.end())
        place = &other->second;
    if (!place)
        return std::nullopt;
    return chordFor(place->keycode, place->mask | modifierMask);
}
