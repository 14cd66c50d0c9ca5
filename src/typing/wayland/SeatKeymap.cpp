// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "SeatKeymap.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

namespace {
bool isKeypad(xkb_keysym_t keysym)
{
    return keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_9;
}

bool isPrintable(std::uint32_t codePoint)
{
    return codePoint >= 0x20 && codePoint != 0x7f && !(codePoint >= 0x80 && codePoint < 0xa0);
}

// Fewer levels and earlier layouts first: the plainest way to type a symbol.
bool better(const SeatKeymap::Place& candidate, int candidateLevel,
            const std::optional<std::pair<SeatKeymap::Place, int>>& current)
{
    if (!current)
        return true;
    if (candidate.layout != current->first.layout)
        return candidate.layout < current->first.layout;
    return candidateLevel < current->second;
}
} // namespace

SeatKeymap::KeySym SeatKeymap::keysymFor(char32_t codePoint)
{
    if ((codePoint >= 0x20 && codePoint <= 0x7e) || (codePoint >= 0xa0 && codePoint <= 0xff))
        return codePoint;
    return xkb_utf32_to_keysym(codePoint);
}

std::unique_ptr<SeatKeymap> SeatKeymap::fromText(const QByteArray& text)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return nullptr;
    xkb_keymap* keymap = nullptr;
    if (!text.isEmpty())
        keymap = xkb_keymap_new_from_string(context, text.constData(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                            XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        xkb_context_unref(context);
        return nullptr;
    }
    return std::unique_ptr<SeatKeymap>(new SeatKeymap(context, keymap));
}

SeatKeymap::SeatKeymap(xkb_context* context, xkb_keymap* keymap)
    : m_context(context), m_keymap(keymap)
{
    if (char* text = xkb_keymap_get_as_string(m_keymap, XKB_KEYMAP_FORMAT_TEXT_V1)) {
        m_text = QByteArray(text);
        std::free(text);
    }
    auto mask = [this](const char* name) -> std::uint32_t {
        const xkb_mod_index_t index = xkb_keymap_mod_get_index(m_keymap, name);
        return index == XKB_MOD_INVALID ? 0 : 1u << index;
    };
    m_shift = mask(XKB_MOD_NAME_SHIFT);
    m_control = mask(XKB_MOD_NAME_CTRL);
    m_alt = mask(XKB_MOD_NAME_ALT);
    index();
}

SeatKeymap::~SeatKeymap()
{
    xkb_keymap_unref(m_keymap);
    xkb_context_unref(m_context);
}

void SeatKeymap::index()
{
    std::map<char32_t, std::pair<Place, int>> byCodePoint;
    std::map<KeySym, std::pair<Place, int>> byKeysym;
    const xkb_keycode_t min = xkb_keymap_min_keycode(m_keymap);
    const xkb_keycode_t max = xkb_keymap_max_keycode(m_keymap);
    for (xkb_keycode_t keycode = min; keycode <= max; ++keycode) {
        const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(m_keymap, keycode);
        if (layouts == 0) {
            if (keycode > 8 && xkb_keymap_key_get_name(m_keymap, keycode))
                m_free.push_back(keycode);
            continue;
        }
        for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
            const xkb_level_index_t levels =
                xkb_keymap_num_levels_for_key(m_keymap, keycode, layout);
            for (xkb_level_index_t level = 0; level < levels; ++level) {
                const xkb_keysym_t* syms = nullptr;
                if (xkb_keymap_key_get_syms_by_level(m_keymap, keycode, layout, level, &syms) != 1)
                    continue;
                if (isKeypad(syms[0]))
                    continue;
                xkb_mod_mask_t masks[8];
                const size_t count =
                    xkb_keymap_key_get_mods_for_level(m_keymap, keycode, layout, level, masks, 8);
                if (count == 0)
                    continue;
                // The combination with the fewest modifiers reaches this level.
                xkb_mod_mask_t modifiers = masks[0];
                for (size_t i = 1; i < count; ++i) {
                    if (__builtin_popcount(masks[i]) < __builtin_popcount(modifiers))
                        modifiers = masks[i];
                }
                const Place place{keycode, layout, modifiers};
                auto keep = [&](auto& map, auto key) {
                    auto it = map.find(key);
                    std::optional<std::pair<Place, int>> current;
                    if (it != map.end())
                        current = it->second;
                    if (better(place, int(level), current))
                        map[key] = {place, int(level)};
                };
                keep(byKeysym, syms[0]);
                const std::uint32_t codePoint = xkb_keysym_to_utf32(syms[0]);
                if (isPrintable(codePoint))
                    keep(byCodePoint, char32_t(codePoint));
            }
        }
    }
    for (const auto& [key, value] : byCodePoint)
        m_byCodePoint[key] = value.first;
    for (const auto& [key, value] : byKeysym)
        m_byKeysym[key] = value.first;
}

std::optional<SeatKeymap::Place> SeatKeymap::find(char32_t codePoint, KeySym keysym) const
{
    if (codePoint) {
        if (auto it = m_byCodePoint.find(codePoint); it != m_byCodePoint.end())
            return it->second;
    }
    if (auto it = m_byKeysym.find(keysym); it != m_byKeysym.end())
        return it->second;
    return std::nullopt;
}

QByteArray SeatKeymap::withBindings(const std::map<unsigned, std::array<KeySym, 2>>& bindings,
                                    const char* sectionName) const
{
    const qsizetype section = m_text.indexOf("xkb_symbols");
    if (section < 0)
        return {};
    const qsizetype open = m_text.indexOf('{', section);
    const qsizetype close = m_text.indexOf("\n};", open);
    if (open < 0 || close < 0)
        return {};

    QByteArray keys;
    for (const auto& [keycode, symbols] : bindings) {
        const char* name = xkb_keymap_key_get_name(m_keymap, keycode);
        if (!name || !symbols[0])
            continue;
        char first[64] = {}, second[64] = {};
        xkb_keysym_get_name(symbols[0], first, sizeof first);
        keys += "\tkey <";
        keys += name;
        if (symbols[1]) {
            xkb_keysym_get_name(symbols[1], second, sizeof second);
            keys += "> { type= \"TWO_LEVEL\", symbols[Group1]= [ ";
            keys += first;
            keys += ", ";
            keys += second;
        } else {
            keys += "> { type= \"ONE_LEVEL\", symbols[Group1]= [ ";
            keys += first;
        }
        keys += " ] };\n";
    }

    QByteArray text = m_text.left(section);
    text += "xkb_symbols \"";
    text += sectionName;
    text += "\" ";
    text += m_text.mid(open, close + 1 - open);
    text += keys;
    text += m_text.mid(close + 1);

    // Only text that compiles goes to the compositor: it would drop a client that sent less.
    xkb_keymap* check = xkb_keymap_new_from_string(
        m_context, text.constData(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!check)
        return {};
    xkb_keymap_unref(check);
    return text;
}
