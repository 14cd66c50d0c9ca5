// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "typing/kde/LayoutKeys.h"

#include <QList>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <optional>

namespace {
// The keymap KWin hands out for these layouts ("de,ru": German is layout 0, Russian 1).
QByteArray keymapText(const char* layouts)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_rule_names names{};
    names.layout = layouts;
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    QByteArray result(text);
    free(text);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return result;
}

using Chord = LayoutKeys::Chord;

// What pressing `chord` types while layout `active` is locked, as KWin's keyboard state sees it.
QString typedBy(const QByteArray& text, std::uint32_t active, const Chord& chord)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = xkb_keymap_new_from_string(
        context, text.constData(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_state* state = xkb_state_new(keymap);
    xkb_state_update_mask(state, 0, 0, 0, 0, 0, active);
    for (std::uint32_t modifier : chord.modifiers)
        xkb_state_update_key(state, modifier + 8, XKB_KEY_DOWN);
    char utf8[16] = {};
    xkb_state_key_get_utf8(state, chord.key + 8, utf8, sizeof utf8);
    xkb_state_unref(state);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return QString::fromUtf8(utf8);
}

struct Row
{
    const char* layouts;
    std::uint32_t active;
    const char* character;
    std::uint32_t key; // 0: the layout cannot type it
    std::size_t modifiers;
};

TEST(LayoutKeysTest, TypesOnlyWhatTheActiveLayoutHolds)
{
    const Row rows[] = {
        {"us", 0, "a", KEY_A, 0},
        {"us", 0, "{", KEY_LEFTBRACE, 1},
        {"us", 0, "\u00f1", 0, 0},
        // German: Y and Z trade places, AltGr reaches the third level, ^ is only a dead key.
        {"de", 0, "z", KEY_Y, 0},
        {"de", 0, "Z", KEY_Y, 1},
        {"de", 0, "@", KEY_Q, 1},
        {"de", 0, "|", KEY_102ND, 1},
        {"de", 0, "\u00df", KEY_MINUS, 0},
        {"de", 0, "^", 0, 0},
        {"de", 0, "\u00e9", 0, 0},
        // Two layouts: only the active one types.
        {"de,ru", 0, "\u044f", 0, 0},
        {"de,ru", 1, "\u044f", KEY_Z, 0},
        {"de,ru", 1, "\u042f", KEY_Z, 1},
        {"de,ru", 1, "q", 0, 0},
        {"de,ru", 1, "1", KEY_1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.layouts) + " layout " + std::to_string(row.active) + " " +
                     row.character);
        const QByteArray text = keymapText(row.layouts);
        const auto keys = LayoutKeys::fromText(text, row.active);
        ASSERT_NE(keys, nullptr);
        const QString character = QString::fromUtf8(row.character);
        const auto chord = keys->forCodePoint(char32_t(character.toUcs4().constFirst()));
        EXPECT_EQ(keys->canType(character), row.key != 0);
        if (!row.key) {
            EXPECT_FALSE(chord.has_value());
            continue;
        }
        ASSERT_TRUE(chord.has_value());
        EXPECT_EQ(chord->key, row.key);
        EXPECT_EQ(chord->modifiers.size(), row.modifiers);
        EXPECT_EQ(typedBy(text, row.active, *chord), character);
    }
}

TEST(LayoutKeysTest, ACharacterTypesOnlyWhenEveryCodePointDoes)
{
    const auto keys = LayoutKeys::fromText(keymapText("us"), 0);
    ASSERT_NE(keys, nullptr);
    EXPECT_TRUE(keys->canType(QStringLiteral("\n")));
    EXPECT_TRUE(keys->canType(QStringLiteral("\t")));
    EXPECT_FALSE(keys->canType(QStringLiteral("e\u0301"))); // e + combining acute
    EXPECT_FALSE(keys->canType(QString::fromUtf8("\U0001F44D\U0001F3FD")));
    EXPECT_FALSE(keys->canType(QString()));
    EXPECT_FALSE(keys->canType(QStringLiteral("\b"))) << "U+0008 is not the Backspace key";
}

TEST(LayoutKeysTest, ShortcutLettersMissingFromTheActiveLayoutUseTheFirstLayoutsKey)
{
    const auto russian = LayoutKeys::fromText(keymapText("us,ru"), 1);
    ASSERT_NE(russian, nullptr);
    EXPECT_EQ(russian->forShortcut(XKB_KEY_v, russian->controlMask()),
              (Chord{KEY_V, {KEY_LEFTCTRL}}));
    EXPECT_EQ(russian->forShortcut(XKB_KEY_Return, 0), (Chord{KEY_ENTER, {}}));
    EXPECT_EQ(russian->forShortcut(XKB_KEY_Tab, russian->shiftMask()),
              (Chord{KEY_TAB, {KEY_LEFTSHIFT}}));
}

TEST(LayoutKeysTest, NoKeymapNoKeys)
{
    EXPECT_EQ(LayoutKeys::fromText(QByteArray(), 0), nullptr);
    EXPECT_EQ(LayoutKeys::fromText("not a keymap", 0), nullptr);
}
} // namespace
