// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// Which key and modifiers type a character on common layouts, and when a spare key is needed.
#include "typing/core/LayoutIndex.h"

#include <xkbcommon/xkbcommon.h>

#include <gtest/gtest.h>

#include <memory>

namespace {
constexpr unsigned shift = 0x01;
constexpr unsigned levelThree = 0x80; // Mod5, where ISO_Level3_Shift lives on these layouts

// The keymap text a server would hand out for these names.
std::string keymapText(const char* layout, const char* variant)
{
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(
        xkb_context_new(XKB_CONTEXT_NO_FLAGS), xkb_context_unref);
    const xkb_rule_names names{"evdev", "pc105", layout, variant, nullptr};
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(
        xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS),
        xkb_keymap_unref);
    if (!keymap)
        return {};
    char* text = xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
    std::string result(text);
    free(text);
    return result;
}

struct Expected
{
    unsigned keycode;
    unsigned modifiers;
    std::uint32_t layout = 0;
};

struct Row
{
    const char* layout;
    const char* variant;
    unsigned group;
    char32_t character;
    std::optional<Expected> expected; // nullopt: needs a spare key
};

// What pressing `place` types, as a client's keyboard state sees it.
char32_t typedBy(xkb_keymap* keymap, const LayoutIndex::Place& place, std::uint32_t locked = 0)
{
    std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(xkb_state_new(keymap),
                                                                 xkb_state_unref);
    xkb_state_update_mask(state.get(), 0, 0, locked, 0, 0, place.layout);
    for (unsigned key : place.modifierKeys)
        xkb_state_update_key(state.get(), key, XKB_KEY_DOWN);
    return xkb_state_key_get_utf32(state.get(), place.keycode);
}

void expectPlace(const LayoutIndex& index, char32_t character,
                 const std::optional<Expected>& expected)
{
    const auto place = index.forCodePoint(character);
    ASSERT_EQ(place.has_value(), expected.has_value());
    if (!place)
        return;
    EXPECT_EQ(place->keycode, expected->keycode);
    EXPECT_EQ(place->modifiers, expected->modifiers);
    EXPECT_EQ(place->layout, expected->layout);
    // The keys held for the level set exactly those modifiers, and no more of them.
    EXPECT_EQ(place->modifierKeys.size(), std::size_t(__builtin_popcount(expected->modifiers)));
    EXPECT_EQ(typedBy(index.keymap(), *place), character);
    EXPECT_EQ(xkb_keysym_to_utf32(place->keysym), std::uint32_t(character));
}

TEST(LayoutIndexTest, FindsKeyAndLevelOnTheActiveLayoutOrAsksForASpareKey)
{
    const Row rows[] = {
        {"us", "", 0, U'a', Expected{38, 0}},
        {"us", "", 0, U'A', Expected{38, shift}},
        {"us", "", 0, U'!', Expected{10, shift}},
        {"us", "", 0, U'\'', Expected{48, 0}},
        {"us", "", 0, U' ', Expected{65, 0}},
        {"us", "", 0, U'é', std::nullopt},
        {"us", "", 0, U'€', std::nullopt},
        {"de", "", 0, U'z', Expected{29, 0}},
        {"de", "", 0, U'y', Expected{52, 0}},
        {"de", "", 0, U'ü', Expected{34, 0}},
        {"de", "", 0, U'ß', Expected{20, 0}},
        {"de", "", 0, U'@', Expected{24, levelThree}},
        {"de", "", 0, U'€', Expected{26, levelThree}},
        {"fr", "", 0, U'a', Expected{24, 0}},
        {"fr", "", 0, U'q', Expected{38, 0}},
        {"fr", "", 0, U'1', Expected{10, shift}},
        {"fr", "", 0, U'é', Expected{11, 0}},
        // Dead keys are not the character: the plain one sits on level 3.
        {"us", "intl", 0, U'\'', Expected{48, levelThree}},
        {"us", "intl", 0, U'"', Expected{48, shift | levelThree}},
        {"us", "intl", 0, U'`', Expected{49, levelThree}},
        {"us", "intl", 0, U'é', Expected{26, levelThree}},
        {"us", "intl", 0, U'a', Expected{38, 0}},
        // The second group active: its letters on their keys, the first group's out of reach.
        {"us,ru", "", 1, U'ф', Expected{38, 0}},
        {"us,ru", "", 1, U'Ф', Expected{38, shift}},
        {"us,ru", "", 1, U'1', Expected{10, 0}},
        {"us,ru", "", 1, U'a', std::nullopt},
        {"us,ru", "", 0, U'a', Expected{38, 0}},
        {"us", "dvorak", 0, U'a', Expected{38, 0}},
        {"us", "dvorak", 0, U's', Expected{47, 0}},
        {"us", "dvorak", 0, U'q', Expected{53, 0}},
        {"us", "dvorak", 0, U';', Expected{52, 0}},
        {"us", "dvorak", 0, U'\'', Expected{24, 0}},
        // AltGr reaches the third level; the fourth needs Shift with it.
        {"de", "", 0, U'|', Expected{94, levelThree}},
        {"de", "", 0, U'Ω', Expected{24, shift | levelThree}},
        {"de", "", 0, U'^', std::nullopt}, // only a dead key
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.layout) + "(" + row.variant + ") group " +
                     std::to_string(row.group) + " U+" + std::to_string(unsigned(row.character)));
        const std::string text = keymapText(row.layout, row.variant);
        ASSERT_FALSE(text.empty());
        auto index = LayoutIndex::fromText(QByteArray::fromStdString(text));
        ASSERT_TRUE(index);
        index->setState(row.group, 0);
        std::optional<Expected> expected = row.expected;
        if (expected)
            expected->layout = row.group;
        expectPlace(*index, row.character, expected);
    }
}

// A poster that chooses the layout with each key (a virtual keyboard) reaches every layout, the
// first one first; a compositor that finds the key for a keysym itself reaches three levels.
TEST(LayoutIndexTest, WhatAPosterReachesDecides)
{
    struct ReachRow
    {
        const char* layout;
        LayoutIndex::Reach reach;
        char32_t character;
        std::optional<Expected> expected;
    };
    const LayoutIndex::Reach everyLayout{std::nullopt, 8, anyKeycode};
    const LayoutIndex::Reach threeLevels{0, 3, anyKeycode};
    const ReachRow rows[] = {
        {"us,ru", everyLayout, U'a', Expected{38, 0, 0}},
        {"us,ru", everyLayout, U'A', Expected{38, shift, 0}},
        {"us,ru", everyLayout, U'ж', Expected{47, 0, 1}},
        {"us,ru", everyLayout, U'Ж', Expected{47, shift, 1}},
        {"us,ru", everyLayout, U'1', Expected{10, 0, 0}},
        {"us,ru", everyLayout, U'漢', std::nullopt},
        {"de", threeLevels, U'@', Expected{24, levelThree, 0}},
        {"de", threeLevels, U'Ω', std::nullopt},
        {"ru", threeLevels, U'ж', Expected{47, 0, 0}},
    };
    for (const ReachRow& row : rows) {
        SCOPED_TRACE(std::string(row.layout) + " U+" + std::to_string(unsigned(row.character)));
        auto index =
            LayoutIndex::fromText(QByteArray::fromStdString(keymapText(row.layout, "")), row.reach);
        ASSERT_TRUE(index);
        expectPlace(*index, row.character, row.expected);
    }
    // A Wayland seat's keycodes go past 255 (room for many spare keys); an X server's do not.
    const QByteArray us = QByteArray::fromStdString(keymapText("us", ""));
    const auto seat = LayoutIndex::fromText(us, everyLayout);
    const auto server = LayoutIndex::fromText(us);
    ASSERT_FALSE(server->emptyKeycodes().empty());
    EXPECT_LE(server->emptyKeycodes().back(), 255u);
    if (xkb_keymap_max_keycode(seat->keymap()) > 255) {
        EXPECT_GT(seat->emptyKeycodes().back(), 255u);
    }

    // The keysym the layout has, which a compositor looks for as it is.
    auto russian =
        LayoutIndex::fromText(QByteArray::fromStdString(keymapText("ru", "")), threeLevels);
    EXPECT_EQ(russian->forCodePoint(U'ж')->keysym, std::uint32_t(XKB_KEY_Cyrillic_zhe));
}

TEST(LayoutIndexTest, IgnoredKeysNumLockSpareKeycodesAndShortcutKeys)
{
    auto index = LayoutIndex::fromText(QByteArray::fromStdString(keymapText("us", "")));
    ASSERT_TRUE(index);
    // Num Lock locked changes nothing for the main block, and keypad keys are never chosen.
    index->setState(0, 0x10);
    EXPECT_EQ(index->forCodePoint(U'7')->keycode, 16u);
    EXPECT_EQ(index->forCodePoint(U'+')->keycode, 21u);
    // A key whose symbols are ours for now is not part of the layout.
    index->setIgnored({38});
    EXPECT_FALSE(index->forCodePoint(U'a'));
    index->setIgnored({});
    EXPECT_TRUE(index->forCodePoint(U'a'));
    // Control characters are not on a key (pressing Backspace for U+0008 would delete).
    EXPECT_FALSE(index->forCodePoint(U'\b'));
    EXPECT_EQ(index->forKeysym(XKB_KEY_BackSpace)->keycode, 22u);

    const auto empty = index->emptyKeycodes();
    EXPECT_FALSE(empty.empty());
    for (unsigned keycode : empty) {
        EXPECT_GE(keycode, 9u);
        EXPECT_LE(keycode, 255u);
        EXPECT_EQ(xkb_keymap_num_layouts_for_key(index->keymap(), keycode), 0u);
    }
    ASSERT_TRUE(index->levelThreeKey());
    EXPECT_EQ(index->levelThreeModifiers(), levelThree);
    EXPECT_EQ(index->modifierKey(0x04), 37u) << "Control";
    EXPECT_EQ(index->controlMask(), 0x04u);

    // Ctrl+V on a Cyrillic group: V's key from the Latin group, pressed as it is.
    auto twoGroups = LayoutIndex::fromText(QByteArray::fromStdString(keymapText("us,ru", "")));
    ASSERT_TRUE(twoGroups);
    twoGroups->setState(1, 0);
    EXPECT_FALSE(twoGroups->forKeysym(XKB_KEY_v));
    const auto v = twoGroups->shortcutKey(XKB_KEY_v);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->keycode, 55u);
    EXPECT_TRUE(v->modifierKeys.empty());
    EXPECT_EQ(twoGroups->shortcutKey(XKB_KEY_Return)->keycode, 36u);
    EXPECT_FALSE(twoGroups->shortcutKey(XKB_KEY_EuroSign));

    EXPECT_FALSE(LayoutIndex::fromText("not a keymap"));
    EXPECT_FALSE(LayoutIndex::fromText(QByteArray()));
    EXPECT_TRUE(LayoutIndex::fromText("not a keymap", {}, true)) << "the default stands in";
}
} // namespace
