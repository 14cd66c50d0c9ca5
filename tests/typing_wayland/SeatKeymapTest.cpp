// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "typing/wayland/SeatKeymap.h"
#include "wayland/WaylandConnection.h"

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

namespace {
// The keymap a compositor hands out for these layouts.
QByteArray keymapText(const char* layout)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_rule_names names{};
    names.layout = layout;
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    QByteArray result(text);
    free(text);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return result;
}

struct Compiled
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = nullptr;
    explicit Compiled(const QByteArray& text)
    {
        keymap = xkb_keymap_new_from_string(context, text.constData(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                            XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    ~Compiled()
    {
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
    }
    xkb_keysym_t symbol(std::uint32_t keycode, std::uint32_t layout, std::uint32_t level) const
    {
        const xkb_keysym_t* syms = nullptr;
        return xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, level, &syms) == 1
                   ? syms[0]
                   : 0;
    }
};
} // namespace

TEST(SeatKeymapTest, FindsTheKeyLayoutAndModifiersOfEachCharacter)
{
    const auto keymap = SeatKeymap::fromText(keymapText("us,ru"));
    ASSERT_TRUE(keymap);
    const Compiled compiled(keymap->text());
    struct Row
    {
        char32_t codePoint;
        std::uint32_t layout;
        bool shifted;
    };
    const Row rows[] = {{U'a', 0, false}, {U'A', 0, true}, {U'!', 0, true},
                        {U'ж', 1, false}, {U'Ж', 1, true}, {U' ', 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::uint32_t(row.codePoint));
        const auto place = keymap->find(row.codePoint);
        ASSERT_TRUE(place);
        EXPECT_EQ(place->layout, row.layout);
        EXPECT_EQ(place->modifiers, row.shifted ? keymap->shiftMask() : 0u);
        const xkb_keysym_t symbol =
            compiled.symbol(place->keycode, place->layout, row.shifted ? 1 : 0);
        EXPECT_EQ(xkb_keysym_to_utf32(symbol), std::uint32_t(row.codePoint));
    }
    EXPECT_FALSE(keymap->find(U'漢'));
    // A control character is on no key (Backspace is not U+0008): it goes to a free key.
    EXPECT_FALSE(keymap->find(U'\b'));
    EXPECT_EQ(keymap->findKeysym(XKB_KEY_Return)->keycode, 36u);
}

TEST(SeatKeymapTest, ExtraSymbolsGoOnFreeKeysAndEveryOtherKeyKeepsItsSymbols)
{
    const auto keymap = SeatKeymap::fromText(keymapText("us"));
    ASSERT_TRUE(keymap);
    ASSERT_GE(keymap->freeKeycodes().size(), 2u);
    const unsigned first = keymap->freeKeycodes()[0];
    const unsigned second = keymap->freeKeycodes()[1];
    const SeatKeymap::KeySym han = SeatKeymap::keysymFor(U'漢');
    const SeatKeymap::KeySym upperSharpS = SeatKeymap::keysymFor(U'ẞ');
    const SeatKeymap::KeySym emoji = SeatKeymap::keysymFor(U'🙂');

    const QByteArray text =
        keymap->withBindings({{first, {han, upperSharpS}}, {second, {emoji, 0}}}, "keyloom");
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains("xkb_symbols \"keyloom\""));
    const Compiled extended(text);
    const Compiled original(keymap->text());
    ASSERT_TRUE(extended.keymap);

    // The upper-case symbol stays upper case on level two, reached with Shift.
    EXPECT_EQ(extended.symbol(first, 0, 0), han);
    EXPECT_EQ(extended.symbol(first, 0, 1), upperSharpS);
    EXPECT_EQ(extended.symbol(second, 0, 0), emoji);
    for (std::uint32_t keycode = xkb_keymap_min_keycode(original.keymap);
         keycode <= xkb_keymap_max_keycode(original.keymap); ++keycode) {
        if (keycode == first || keycode == second)
            continue;
        for (std::uint32_t level = 0; level < 2; ++level)
            ASSERT_EQ(extended.symbol(keycode, 0, level), original.symbol(keycode, 0, level))
                << "keycode " << keycode;
    }
}

TEST(SeatKeymapTest, UnreadableTextFallsBackToTheDefaultKeymap)
{
    const auto keymap = SeatKeymap::fromText("not a keymap");
    ASSERT_TRUE(keymap);
    EXPECT_TRUE(keymap->find(U'a'));
    EXPECT_FALSE(keymap->text().isEmpty());
}

// Only a keymap made from layout settings is taken for the user's: a program that types through
// a virtual keyboard of its own (wtype) leaves a scratch keymap of its keys on the seat.
TEST(SeatKeymapTest, OnlyKeymapsThatNameALayoutAreTheUsers)
{
    const QByteArray scratch = "xkb_keymap {\n"
                               "xkb_keycodes \"(unnamed)\" { minimum = 8; maximum = 10; <K1> = 9; };\n"
                               "xkb_types \"(unnamed)\" { include \"complete\" };\n"
                               "xkb_compatibility \"(unnamed)\" { include \"complete\" };\n"
                               "xkb_symbols \"(unnamed)\" { key <K1> {[ U263A ]}; };\n"
                               "};\n";
    const auto compiledScratch = SeatKeymap::fromText(scratch);
    ASSERT_TRUE(compiledScratch);
    const struct
    {
        const char* what;
        QByteArray text;
        bool names;
    } cases[] = {
        {"us", keymapText("us"), true},
        {"de,ru", keymapText("de,ru"), true},
        {"scratch as written", scratch, false},
        {"scratch as a compositor passes it on", compiledScratch->text(), false},
        {"empty", QByteArray(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WaylandConnection::namesLayout(c.text), c.names) << c.what;
}
