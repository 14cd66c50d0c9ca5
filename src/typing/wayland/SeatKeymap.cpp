// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "SeatKeymap.h"

#include "typing/core/NamedKeys.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

SeatKeymap::KeySym SeatKeymap::keysymFor(char32_t codePoint)
{
    const KeySym keysym = keysymForCodePoint(codePoint);
    char name[64] = {};
    if (xkb_keysym_get_name(keysym, name, sizeof name) <= 0)
        return 0;
    return xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS) == keysym ? keysym : 0;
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
    auto seat = std::unique_ptr<SeatKeymap>(new SeatKeymap(context, keymap));
    xkb_keymap_unref(keymap);
    return seat;
}

SeatKeymap::SeatKeymap(xkb_context* context, xkb_keymap* keymap)
    : m_context(context), m_index(keymap, LayoutIndex::Reach{std::nullopt, 8, anyKeycode}),
      m_free(m_index.emptyKeycodes())
{
    if (char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1)) {
        m_text = QByteArray(text);
        std::free(text);
    }
}

SeatKeymap::~SeatKeymap()
{
    xkb_context_unref(m_context);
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
        const char* name = xkb_keymap_key_get_name(m_index.keymap(), keycode);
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
