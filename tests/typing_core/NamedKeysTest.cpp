// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "typing/core/NamedKeys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

namespace {
TEST(NamedKeysTest, EveryPosterPressesTheSameKeyWithTheSameModifiers)
{
    struct Row
    {
        const char* name;
        Keystroke keystroke;
        std::optional<NamedKey> expected;
    };
    const Row rows[] = {
        {"Return", Keystroke::key(Keystroke::returnKey), NamedKey{XKB_KEY_Return}},
        {"Tab", Keystroke::key(Keystroke::tabKey), NamedKey{XKB_KEY_Tab}},
        {"Command+V pastes with Control", Keystroke::key(Keystroke::vKey, Keystroke::commandFlag),
         NamedKey{XKB_KEY_v, true}},
        {"Control+Shift+V",
         Keystroke::key(Keystroke::vKey, Keystroke::controlFlag | Keystroke::shiftFlag),
         NamedKey{XKB_KEY_v, true, false, true}},
        {"Shift+Insert", Keystroke::key(Keystroke::insertKey, Keystroke::shiftFlag),
         NamedKey{XKB_KEY_Insert, false, false, true}},
        {"Option is Alt", Keystroke::key(Keystroke::tabKey, Keystroke::optionFlag),
         NamedKey{XKB_KEY_Tab, false, true}},
        {"a key code that names no key", Keystroke::key(0), std::nullopt},
        {"a character is no named key", Keystroke::unicode(QStringLiteral("v")), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(namedKey(row.keystroke), row.expected);
    }
}

TEST(NamedKeysTest, ACodePointTravelsAsLatinOneOrAsItsUnicodeKeysym)
{
    const std::pair<char32_t, std::uint32_t> rows[] = {
        {U'a', XKB_KEY_a},          {U'~', XKB_KEY_asciitilde},   {U'é', XKB_KEY_eacute},
        {U'ÿ', XKB_KEY_ydiaeresis}, {U'€', 0x010020ac},           {U'ж', 0x01000436},
        {U'😀', 0x0101f600},         {char32_t(0x7f), 0x0100007f}, {char32_t(0x85), 0x01000085},
    };
    for (const auto& [codePoint, keysym] : rows)
        EXPECT_EQ(keysymForCodePoint(codePoint), keysym) << std::hex << std::uint32_t(codePoint);
}
} // namespace
