// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "X11KeymapEditor.h"

#include "X11Connection.h"
#include "X11Keymap.h"
#include "typing/TypingLog.h"
#include "typing/core/SpareKeyAllocator.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <algorithm>

X11KeymapEditor::X11KeymapEditor(std::shared_ptr<X11Connection> connection, X11Keymap& keymap,
                                 KeyboardRecord* record)
    : m_x11(std::move(connection)), m_keymap(keymap), m_record(record)
{}

bool X11KeymapEditor::apply(const SpareKeyAllocator& spare, const std::vector<unsigned>& keycodes)
{
    XkbDescPtr xkb = m_keymap.desc();
    if (keycodes.empty() || !xkb)
        return true;
    unsigned first = 255, last = 0;
    const int levels = spare.levels();
    for (unsigned keycode : keycodes) {
        const auto symbols = spare.symbols(keycode);
        XkbSymMapRec& map = xkb->map->key_sym_map[keycode];
        if (!spare.isBound(keycode)) {
            XkbResizeKeySyms(xkb, keycode, 0);
            const X11Keymap::Pristine* kept = m_keymap.pristine(keycode);
            const X11Keymap::Pristine pristine = kept ? *kept : X11Keymap::Pristine{};
            std::copy(std::begin(pristine.ktIndex), std::end(pristine.ktIndex), map.kt_index);
            map.group_info = pristine.groupInfo;
            map.width = pristine.width;
        } else {
            if (m_record)
                m_record->noteBinding(
                    keycode, KeyboardRecord::Symbols(symbols.begin(), symbols.begin() + levels));
            KeySym* syms = XkbResizeKeySyms(xkb, keycode, levels);
            if (!syms)
                continue;
            std::fill(std::begin(map.kt_index), std::end(map.kt_index),
                      static_cast<unsigned char>(m_keymap.spareType()));
            map.group_info = XkbSetGroupInfo(1, XkbWrapIntoRange, 0);
            map.width = static_cast<unsigned char>(levels);
            for (int level = 0; level < levels; ++level)
                syms[level] = symbols[std::size_t(level)];
        }
        first = std::min(first, keycode);
        last = std::max(last, keycode);
    }
    if (first > last)
        return true;
    if (!send(first, last))
        return false;
    ++m_changeCount;
    if (m_record && spare.boundCount() == 0)
        m_record->noteKeysRestored();
    return true;
}

// Sends our copy of the keymap's symbols of keycodes `first` to `last` to the server.
bool X11KeymapEditor::send(unsigned first, unsigned last)
{
    XkbMapChangesRec changes{};
    changes.changed = XkbKeySymsMask;
    changes.first_key_sym = static_cast<KeyCode>(first);
    changes.num_key_syms = static_cast<unsigned char>(last - first + 1);
    Display* display = m_x11->display();
    bool accepted = false;
    {
        XErrorTrap trap(display);
        accepted = XkbChangeMap(display, m_keymap.desc(), &changes) && trap.sync();
    }
    m_x11->drainEvents();
    if (!accepted) {
        qCWarning(lcTyping) << "the server refused a keymap change";
        return false;
    }
    return true;
}

std::size_t X11KeymapEditor::restoreLeftOver(const KeyboardRecord::Changes& left)
{
    XkbDescPtr xkb = m_keymap.desc();
    if (!xkb)
        return 0;
    unsigned first = 255, last = 0;
    for (const auto& [keycode, symbolSets] : left.keys) {
        if (keycode < xkb->min_key_code || keycode > xkb->max_key_code ||
            XkbKeyNumGroups(xkb, keycode) != 1)
            continue;
        KeyboardRecord::Symbols now;
        for (int level = 0; level < XkbKeyGroupWidth(xkb, keycode, 0); ++level)
            now.push_back(std::uint32_t(XkbKeySymEntry(xkb, keycode, level, 0)));
        if (!symbolSets.contains(now))
            continue;
        XkbResizeKeySyms(xkb, keycode, 0);
        XkbSymMapRec& map = xkb->map->key_sym_map[keycode];
        std::fill(std::begin(map.kt_index), std::end(map.kt_index), 0);
        map.group_info = 0;
        map.width = 0;
        first = std::min(first, keycode);
        last = std::max(last, keycode);
    }
    if (first > last || !send(first, last))
        return 0;
    return last - first + 1;
}
