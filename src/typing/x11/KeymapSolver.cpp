// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "KeymapSolver.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>

namespace {
constexpr unsigned lockMask = 1u << 1;
constexpr unsigned realModifiers = 0xff;

bool isPrintable(char32_t codePoint)
{
    return codePoint >= 0x20 && codePoint != 0x7f && !(codePoint >= 0x80 && codePoint < 0xa0);
}

bool isKeypad(xkb_keysym_t keysym)
{
    // Keypad keys depend on Num Lock and read as keypad input.
    return keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_9;
}

// The real modifiers a key sets while held, found by pressing it in a fresh state.
unsigned modifiersOf(xkb_keymap* keymap, unsigned keycode)
{
    xkb_state* state = xkb_state_new(keymap);
    if (!state)
        return 0;
    xkb_state_update_key(state, keycode, XKB_KEY_DOWN);
    const unsigned mask = xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED);
    xkb_state_unref(state);
    return mask & realModifiers;
}
} // namespace

KeymapSolver::KeymapSolver(xkb_keymap* keymap)
    : m_keymap(xkb_keymap_ref(keymap), xkb_keymap_unref)
{
    findModifierKeys();
}

std::optional<KeymapSolver> KeymapSolver::fromText(const std::string& keymapText)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES);
    if (!context)
        return std::nullopt;
    xkb_keymap* keymap = xkb_keymap_new_from_string(context, keymapText.c_str(),
                                                    XKB_KEYMAP_FORMAT_TEXT_V1,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_context_unref(context);
    if (!keymap)
        return std::nullopt;
    KeymapSolver solver(keymap);
    xkb_keymap_unref(keymap);
    return solver;
}

void KeymapSolver::findModifierKeys()
{
    xkb_keymap* keymap = m_keymap.get();
    const unsigned first = std::max(xkb_keymap_min_keycode(keymap), 9u);
    const unsigned last = std::min(xkb_keymap_max_keycode(keymap), 255u);
    for (unsigned keycode = first; keycode <= last; ++keycode) {
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, 0, &syms) != 1)
            continue;
        const unsigned modifiers = modifiersOf(keymap, keycode);
        if (!modifiers)
            continue; // a symbol without the action: pressing it would change nothing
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

void KeymapSolver::setState(unsigned group, unsigned lockedModifiers)
{
    lockedModifiers &= realModifiers & ~lockMask;
    if (group == m_group && lockedModifiers == m_locked)
        return;
    m_group = group;
    m_locked = lockedModifiers;
    m_indexed = false;
}

void KeymapSolver::setIgnored(std::vector<unsigned> keycodes)
{
    std::sort(keycodes.begin(), keycodes.end());
    if (keycodes == m_ignored)
        return;
    m_ignored = std::move(keycodes);
    m_indexed = false;
}

void KeymapSolver::buildIndex() const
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

    const unsigned first = std::max(xkb_keymap_min_keycode(keymap), 9u);
    const unsigned last = std::min(xkb_keymap_max_keycode(keymap), 255u);
    for (const std::vector<unsigned>& keys : combinations) {
        xkb_state* state = xkb_state_new(keymap);
        if (!state)
            return;
        unsigned modifiers = 0;
        for (unsigned key : keys)
            modifiers |= modifiersOf(keymap, key);
        xkb_state_update_mask(state, modifiers, 0, m_locked, 0, 0, m_group);
        for (unsigned keycode = first; keycode <= last; ++keycode) {
            if (xkb_keymap_num_layouts_for_key(keymap, keycode) == 0 ||
                std::binary_search(m_ignored.begin(), m_ignored.end(), keycode) ||
                std::find(keys.begin(), keys.end(), keycode) != keys.end())
                continue;
            const xkb_keysym_t* syms = nullptr;
            if (xkb_state_key_get_syms(state, keycode, &syms) != 1)
                continue;
            const xkb_keysym_t keysym = syms[0];
            if (keysym == XKB_KEY_NoSymbol || isKeypad(keysym))
                continue;
            const KeyChoice choice{keycode, keys, modifiers};
            m_byKeysym.try_emplace(keysym, choice);
            const char32_t codePoint = xkb_keysym_to_utf32(keysym);
            if (isPrintable(codePoint))
                m_byCodePoint.try_emplace(codePoint, choice);
        }
        xkb_state_unref(state);
    }
}

std::optional<KeyChoice> KeymapSolver::forCodePoint(char32_t codePoint) const
{
    buildIndex();
    if (const auto it = m_byCodePoint.find(codePoint); it != m_byCodePoint.end())
        return it->second;
    return std::nullopt;
}

std::optional<KeyChoice> KeymapSolver::forKeysym(std::uint32_t keysym) const
{
    buildIndex();
    if (const auto it = m_byKeysym.find(keysym); it != m_byKeysym.end())
        return it->second;
    return std::nullopt;
}

std::optional<KeyChoice> KeymapSolver::shortcutKey(std::uint32_t keysym) const
{
    if (auto choice = forKeysym(keysym))
        return choice;
    xkb_keymap* keymap = m_keymap.get();
    const unsigned first = std::max(xkb_keymap_min_keycode(keymap), 9u);
    const unsigned last = std::min(xkb_keymap_max_keycode(keymap), 255u);
    for (unsigned keycode = first; keycode <= last; ++keycode) {
        if (std::binary_search(m_ignored.begin(), m_ignored.end(), keycode))
            continue;
        const unsigned layouts = xkb_keymap_num_layouts_for_key(keymap, keycode);
        for (unsigned layout = 0; layout < layouts; ++layout) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, 0, &syms) == 1 &&
                syms[0] == keysym)
                return KeyChoice{keycode, {}, 0};
        }
    }
    return std::nullopt;
}

std::vector<unsigned> KeymapSolver::emptyKeycodes() const
{
    xkb_keymap* keymap = m_keymap.get();
    std::vector<unsigned> empty;
    const unsigned first = std::max(xkb_keymap_min_keycode(keymap), 9u);
    const unsigned last = std::min(xkb_keymap_max_keycode(keymap), 255u);
    for (unsigned keycode = first; keycode <= last; ++keycode) {
        if (xkb_keymap_num_layouts_for_key(keymap, keycode) == 0)
            empty.push_back(keycode);
    }
    return empty;
}
