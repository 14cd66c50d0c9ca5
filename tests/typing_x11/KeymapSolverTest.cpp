// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// Which key and modifiers type a character on common layouts, and when a spare key is needed.
#include "typing/x11/KeymapSolver.h"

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
};

struct Row
{
    const char* layout;
    const char* variant;
    unsigned group;
    char32_t character;
    std::optional<Expected> expected; // nullopt: needs a spare key
};

TEST(KeymapSolverTest, FindsKeyAndLevelOrAsksForASpareKey)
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
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.layout) + "(" + row.variant + ") group " +
                     std::to_string(row.group) + " U+" + std::to_string(unsigned(row.character)));
        const std::string text = keymapText(row.layout, row.variant);
        ASSERT_FALSE(text.empty());
        auto solver = KeymapSolver::fromText(text);
        ASSERT_TRUE(solver);
        solver->setState(row.group, 0);
        const auto choice = solver->forCodePoint(row.character);
        ASSERT_EQ(choice.has_value(), row.expected.has_value());
        if (!choice)
            continue;
        EXPECT_EQ(choice->keycode, row.expected->keycode);
        EXPECT_EQ(choice->modifiers, row.expected->modifiers);
        // The keys held for the level set exactly those modifiers, and no more of them.
        EXPECT_EQ(choice->modifierKeys.size(), std::size_t(__builtin_popcount(row.expected->modifiers)));
    }
}

TEST(KeymapSolverTest, IgnoredKeysNumLockAndSpareKeycodes)
{
    auto solver = KeymapSolver::fromText(keymapText("us", ""));
    ASSERT_TRUE(solver);
    // Num Lock locked changes nothing for the main block, and keypad keys are never chosen.
    solver->setState(0, 0x10);
    EXPECT_EQ(solver->forCodePoint(U'7')->keycode, 16u);
    EXPECT_EQ(solver->forCodePoint(U'+')->keycode, 21u);
    // A key whose symbols are ours for now is not part of the layout.
    solver->setIgnored({38});
    EXPECT_FALSE(solver->forCodePoint(U'a'));
    solver->setIgnored({});
    EXPECT_TRUE(solver->forCodePoint(U'a'));

    const auto empty = solver->emptyKeycodes();
    EXPECT_FALSE(empty.empty());
    for (unsigned keycode : empty) {
        EXPECT_GE(keycode, 9u);
        EXPECT_LE(keycode, 255u);
    }
    ASSERT_TRUE(solver->levelThreeKey());
    EXPECT_EQ(solver->levelThreeModifiers(), levelThree);

    // Ctrl+V on a Cyrillic group: V's key from the Latin group, pressed as it is.
    auto twoGroups = KeymapSolver::fromText(keymapText("us,ru", ""));
    ASSERT_TRUE(twoGroups);
    twoGroups->setState(1, 0);
    EXPECT_FALSE(twoGroups->forKeysym(XKB_KEY_v));
    EXPECT_EQ(twoGroups->shortcutKey(XKB_KEY_v), (KeyChoice{55, {}, 0}));
    EXPECT_FALSE(twoGroups->shortcutKey(XKB_KEY_EuroSign));

    EXPECT_FALSE(KeymapSolver::fromText("not a keymap"));
}
} // namespace
