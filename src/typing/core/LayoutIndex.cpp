// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "LayoutIndex.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <bit>

namespace {
constexpr std::uint32_t lockMask = 1u << 1;
constexpr std::uint32_t realModifiers = 0xff;

bool isPrintable(char32_t codePoint)
{
    return codePoint >= 0x20 && codePoint != 0x7f && !(codePoint >= 0x80 && codePoint < 0xa0);
}

bool isKeypad(xkb_keysym_t keysym)
{
    // Keypad keys depend on Num Lock and read as keypad input.
    return keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_Equal;
}

struct StateDeleter
{
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
using State = std::unique_ptr<xkb_state, StateDeleter>;

// The real modifiers a key sets while held, found by pressing it alone with `layout` in effect.
std::uint32_t modifiersOf(xkb_keymap* keymap, unsigned keycode, std::uint32_t layout)
{
    State state(xkb_state_new(keymap));
    if (!state)
        return 0;
    xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, layout);
    xkb_state_update_key(state.get(), keycode, XKB_KEY_DOWN);
    return xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED) & realModifiers;
}

unsigned firstKeycode(xkb_keymap* keymap)
{
    return std::max(xkb_keymap_min_keycode(keymap), 9u);
}
} // namespace

LayoutIndex::LayoutIndex(xkb_keymap* keymap, Reach reach)
    : m_keymap(xkb_keymap_ref(keymap), xkb_keymap_unref), m_reach(reach)
{
    if (m_reach.layout && layoutCount() > 0)
        m_reach.layout = *m_reach.layout % layoutCount();
    auto mask = [keymap](const char* name) -> std::uint32_t {
        const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
        return index == XKB_MOD_INVALID ? 0 : 1u << index;
    };
    m_shift = mask(XKB_MOD_NAME_SHIFT);
    m_control = mask(XKB_MOD_NAME_CTRL);
    m_alt = mask(XKB_MOD_NAME_ALT);
    findModifierKeys();
}

std::unique_ptr<LayoutIndex> LayoutIndex::fromText(const QByteArray& text, Reach reach,
                                                   bool orDefault)
{
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(
        xkb_context_new(XKB_CONTEXT_NO_FLAGS), &xkb_context_unref);
    if (!context)
        return nullptr;
    xkb_keymap* keymap = nullptr;
    if (!text.isEmpty())
        keymap = xkb_keymap_new_from_string(context.get(), text.constData(),
                                            XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap && orDefault)
        keymap = xkb_keymap_new_from_names(context.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return nullptr;
    auto index = std::make_unique<LayoutIndex>(keymap, reach);
    xkb_keymap_unref(keymap);
    return index;
}

unsigned LayoutIndex::lastKeycode() const
{
    return std::min(xkb_keymap_max_keycode(m_keymap.get()), m_reach.lastKeycode);
}

std::uint32_t LayoutIndex::layoutCount() const
{
    return xkb_keymap_num_layouts(m_keymap.get());
}

void LayoutIndex::findModifierKeys()
{
    xkb_keymap* keymap = m_keymap.get();
    const std::uint32_t layout = m_reach.layout.value_or(0);
    for (unsigned keycode = firstKeycode(keymap); keycode <= lastKeycode(); ++keycode) {
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, 0, &syms) != 1)
            continue;
        const std::uint32_t modifiers = modifiersOf(keymap, keycode, layout);
        if (!modifiers)
            continue; // a symbol without the action, or a lock: pressing it changes no level
        if (std::popcount(modifiers) == 1)
            m_modifierKeys.try_emplace(modifiers, keycode);
        switch (syms[0]) {
        case XKB_KEY_Shift_L:
        case XKB_KEY_Shift_R:
            if (!m_shiftKey)
                m_shiftKey = keycode;
            break;
        case XKB_KEY_ISO_Level3_Shift:
            if (!m_levelThreeKey) {
                m_levelThreeKey = keycode;
                m_levelThreeModifiers = modifiers;
            }
            break;
        case XKB_KEY_ISO_Level5_Shift:
            if (!m_levelFiveKey)
                m_levelFiveKey = keycode;
            break;
        default:
            break;
        }
    }
}

void LayoutIndex::setState(std::uint32_t layout, std::uint32_t lockedModifiers)
{
    lockedModifiers &= realModifiers & ~lockMask;
    if (m_reach.layout && layoutCount() > 0)
        layout %= layoutCount();
    const bool layoutChanges = m_reach.layout && *m_reach.layout != layout;
    if (!layoutChanges && lockedModifiers == m_locked)
        return;
    if (m_reach.layout)
        m_reach.layout = layout;
    m_locked = lockedModifiers;
    m_indexed = false;
}

void LayoutIndex::setIgnored(std::vector<unsigned> keycodes)
{
    std::sort(keycodes.begin(), keycodes.end());
    if (keycodes == m_ignored)
        return;
    m_ignored = std::move(keycodes);
    m_indexed = false;
}

void LayoutIndex::buildIndex() const
{
    if (m_indexed)
        return;
    m_indexed = true;
    m_byCodePoint.clear();
    m_byKeysym.clear();
    xkb_keymap* keymap = m_keymap.get();

    // Modifier key combinations, fewest first: a symbol is typed with the least held.
    std::vector<std::vector<unsigned>> combinations{{}};
    for (const std::optional<unsigned>& key : {m_shiftKey, m_levelThreeKey, m_levelFiveKey}) {
        if (!key)
            continue;
        const std::size_t count = combinations.size();
        for (std::size_t i = 0; i < count; ++i) {
            auto with = combinations[i];
            with.push_back(*key);
            combinations.push_back(std::move(with));
        }
    }
    std::stable_sort(combinations.begin(), combinations.end(),
                     [](const auto& a, const auto& b) { return a.size() < b.size(); });

    std::vector<std::uint32_t> layouts;
    if (m_reach.layout)
        layouts.push_back(*m_reach.layout);
    else
        for (std::uint32_t layout = 0; layout < std::max(layoutCount(), 1u); ++layout)
            layouts.push_back(layout);

    // Earlier layouts first, then fewer modifier keys: the plainest way to type a symbol.
    for (std::uint32_t layout : layouts) {
        for (const std::vector<unsigned>& keys : combinations) {
            State state(xkb_state_new(keymap));
            if (!state)
                return;
            std::uint32_t modifiers = 0;
            for (unsigned key : keys)
                modifiers |= modifiersOf(keymap, key, layout);
            xkb_state_update_mask(state.get(), modifiers, 0, m_locked, 0, 0, layout);
            for (unsigned keycode = firstKeycode(keymap); keycode <= lastKeycode(); ++keycode) {
                if (xkb_keymap_num_layouts_for_key(keymap, keycode) == 0 ||
                    std::binary_search(m_ignored.begin(), m_ignored.end(), keycode) ||
                    std::find(keys.begin(), keys.end(), keycode) != keys.end())
                    continue;
                const xkb_keysym_t* syms = nullptr;
                if (xkb_state_key_get_syms(state.get(), keycode, &syms) != 1)
                    continue;
                const xkb_keysym_t keysym = syms[0];
                if (keysym == XKB_KEY_NoSymbol || isKeypad(keysym))
                    continue;
                const xkb_layout_index_t keyLayout = xkb_state_key_get_layout(state.get(), keycode);
                const xkb_level_index_t level =
                    xkb_state_key_get_level(state.get(), keycode, keyLayout);
                if (level >= m_reach.levels)
                    continue;
                const Place place{keycode, layout, level, keysym, keys, modifiers};
                m_byKeysym.try_emplace(keysym, place);
                const char32_t codePoint = xkb_keysym_to_utf32(keysym);
                if (isPrintable(codePoint))
                    m_byCodePoint.try_emplace(codePoint, place);
            }
        }
    }
}

std::optional<LayoutIndex::Place> LayoutIndex::forCodePoint(char32_t codePoint) const
{
    buildIndex();
    if (const auto it = m_byCodePoint.find(codePoint); it != m_byCodePoint.end())
        return it->second;
    return std::nullopt;
}

std::optional<LayoutIndex::Place> LayoutIndex::forKeysym(KeySym keysym) const
{
    buildIndex();
    if (const auto it = m_byKeysym.find(keysym); it != m_byKeysym.end())
        return it->second;
    return std::nullopt;
}

std::optional<LayoutIndex::Place> LayoutIndex::shortcutKey(KeySym keysym) const
{
    if (auto place = forKeysym(keysym))
        return place;
    xkb_keymap* keymap = m_keymap.get();
    for (std::uint32_t layout = 0; layout < layoutCount(); ++layout) {
        for (unsigned keycode = firstKeycode(keymap); keycode <= lastKeycode(); ++keycode) {
            if (std::binary_search(m_ignored.begin(), m_ignored.end(), keycode) ||
                layout >= xkb_keymap_num_layouts_for_key(keymap, keycode))
                continue;
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, 0, &syms) == 1 &&
                syms[0] == keysym)
                return Place{keycode, m_reach.layout.value_or(0), 0, keysym, {}, 0};
        }
    }
    return std::nullopt;
}

std::vector<unsigned> LayoutIndex::emptyKeycodes() const
{
    xkb_keymap* keymap = m_keymap.get();
    std::vector<unsigned> empty;
    for (unsigned keycode = firstKeycode(keymap); keycode <= lastKeycode(); ++keycode) {
        if (xkb_keymap_num_layouts_for_key(keymap, keycode) == 0 &&
            xkb_keymap_key_get_name(keymap, keycode))
            empty.push_back(keycode);
    }
    return empty;
}

std::optional<unsigned> LayoutIndex::modifierKey(std::uint32_t modifier) const
{
    if (const auto it = m_modifierKeys.find(modifier); it != m_modifierKeys.end())
        return it->second;
    return std::nullopt;
}
