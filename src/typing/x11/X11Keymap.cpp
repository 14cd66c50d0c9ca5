// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "X11Keymap.h"

#include "X11Connection.h"
#include "typing/TypingLog.h"
#include "typing/core/SpareKeyAllocator.h"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>

namespace {
int levelOf(const XkbKeyTypeRec& type, unsigned modifiers)
{
    modifiers &= type.mods.mask;
    for (int i = 0; i < type.map_count; ++i) {
        const XkbKTMapEntryRec& entry = type.map[i];
        if (entry.active && entry.mods.mask == modifiers)
            return entry.level;
    }
    return 0;
}
} // namespace

X11Keymap::X11Keymap(std::shared_ptr<X11Connection> connection) : m_x11(std::move(connection)) {}

X11Keymap::~X11Keymap()
{
    if (m_xkb)
        XkbFreeKeyboard(m_xkb, 0, True);
}

bool X11Keymap::load()
{
    Display* display = m_x11->display();
    if (m_xkb)
        XkbFreeKeyboard(m_xkb, 0, True);
    m_layout.reset();
    m_xkb =
        XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask, XkbUseCoreKbd);
    m_x11->drainEvents();
    if (!m_xkb || !m_xkb->map) {
        qCWarning(lcTyping) << "cannot read the keymap";
        return false;
    }

    // The layout index reads the same keymap through xkbcommon, whose XKB is set up once per
    // connection (a connection opened later needs its own).
    xcb_connection_t* connection = XGetXCBConnection(display);
    if (m_xkbSetUpFor != connection &&
        xkb_x11_setup_xkb_extension(
            connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        m_xkbSetUpFor = connection;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES);
    xkb_keymap* keymap =
        context ? xkb_x11_keymap_new_from_device(context, connection,
                                                 xkb_x11_get_core_keyboard_device_id(connection),
                                                 XKB_KEYMAP_COMPILE_NO_FLAGS)
                : nullptr;
    if (context)
        xkb_context_unref(context);
    if (!keymap) {
        qCWarning(lcTyping) << "cannot read the keymap";
        return false;
    }
    m_layout.emplace(keymap);
    xkb_keymap_unref(keymap);

    m_levels = 2;
    m_levelType = XkbTwoLevelIndex;
    if (m_layout->levelThreeKey() && m_layout->shiftKey()) {
        const unsigned three = m_layout->levelThreeModifiers();
        for (int i = 0; i < m_xkb->map->num_types; ++i) {
            const XkbKeyTypeRec& type = m_xkb->map->types[i];
            if (type.num_levels == 4 && type.mods.mask == (ShiftMask | three) &&
                levelOf(type, 0) == 0 && levelOf(type, ShiftMask) == 1 &&
                levelOf(type, three) == 2 && levelOf(type, ShiftMask | three) == 3) {
                m_levels = 4;
                m_levelType = i;
                break;
            }
        }
    }

    m_empty.clear();
    for (unsigned keycode = std::max<unsigned>(m_xkb->min_key_code, 9);
         keycode <= m_xkb->max_key_code; ++keycode) {
        if (XkbKeyNumGroups(m_xkb, keycode) != 0)
            continue;
        m_empty.push_back(keycode);
        Pristine& pristine = m_pristine[keycode];
        const XkbSymMapRec& map = m_xkb->map->key_sym_map[keycode];
        std::copy(std::begin(map.kt_index), std::end(map.kt_index), pristine.ktIndex);
        pristine.groupInfo = map.group_info;
        pristine.width = map.width;
    }
    return true;
}

const X11Keymap::Pristine* X11Keymap::pristine(unsigned keycode) const
{
    const auto it = m_pristine.find(keycode);
    return it == m_pristine.end() ? nullptr : &it->second;
}

bool X11Keymap::holds(const SpareKeyAllocator& spare) const
{
    if (!m_xkb || spare.levels() != m_levels)
        return false;
    const int levels = m_levels;
    for (unsigned keycode : spare.keycodes()) {
        if (!spare.isBound(keycode)) {
            if (XkbKeyNumGroups(m_xkb, keycode) != 0)
                return false;
            continue;
        }
        if (XkbKeyNumGroups(m_xkb, keycode) != 1 || XkbKeyGroupWidth(m_xkb, keycode, 0) != levels)
            return false;
        const auto symbols = spare.symbols(keycode);
        for (int level = 0; level < levels; ++level) {
            if (XkbKeySymEntry(m_xkb, keycode, level, 0) != symbols[std::size_t(level)])
                return false;
        }
    }
    return true;
}

unsigned X11Keymap::modifiersOf(unsigned keycode) const
{
    return m_xkb ? m_xkb->map->modmap[keycode] : 0;
}

std::optional<unsigned> X11Keymap::modifierKey(unsigned modifier) const
{
    return m_layout ? m_layout->modifierKey(modifier) : std::nullopt;
}

unsigned X11Keymap::readState()
{
    XkbStateRec state{};
    XkbGetState(m_x11->display(), XkbUseCoreKbd, &state);
    if (m_layout)
        m_layout->setState(state.group, state.locked_mods);
    return state.base_mods | state.latched_mods;
}
