// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "hotkeys/HotKeyCenter.h"
#include "support/FakeHotKeyBackend.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr uint32_t ctrlAlt = HotKeyCenter::defaultModifiers;

TEST(HotKeyCenter, RefusedChordUsesUpItsIdAndOthersStillAct)
{
    auto backend = std::make_shared<FakeHotKeyBackend>();
    backend->refuse(19, ctrlAlt);
    HotKeyCenter center(backend);
    EXPECT_FALSE(center.isHandlerInstalled());

    QList<int> ran;
    center.registerHotKey(18, ctrlAlt, [&] { ran.append(1); });
    center.registerHotKey(19, ctrlAlt, [&] { ran.append(2); });
    center.registerHotKey(20, ctrlAlt, [&] { ran.append(3); });

    EXPECT_EQ(backend->installCount(), 1);
    EXPECT_TRUE(center.isHandlerInstalled());
    EXPECT_EQ(center.refs(), (QList<uint32_t>{1, 3}));
    EXPECT_EQ(center.nextID(), 4u);
    EXPECT_FALSE(center.hasHandler(2));

    EXPECT_TRUE(backend->press(18, ctrlAlt));
    EXPECT_FALSE(backend->press(19, ctrlAlt));
    EXPECT_TRUE(backend->press(20, ctrlAlt));
    EXPECT_EQ(ran, (QList<int>{1, 3}));

    // Ids the platform may report that have no action: 0 (unreadable), the refused one, unknown.
    for (uint32_t id : {0u, 2u, 99u})
        backend->pressId(id);
    EXPECT_EQ(ran, (QList<int>{1, 3}));
}

TEST(HotKeyCenter, ActionMayRegisterAnotherHotKeyThatWorksFromTheNextPress)
{
    auto backend = std::make_shared<FakeHotKeyBackend>();
    HotKeyCenter center(backend);
    int later = 0;
    int first = 0;
    center.registerHotKey(49, ctrlAlt, [&] {
        ++first;
        if (first == 1)
            center.registerHotKey(18, ctrlAlt, [&] { ++later; });
    });

    EXPECT_FALSE(backend->press(18, ctrlAlt));
    EXPECT_TRUE(backend->press(49, ctrlAlt));
    EXPECT_EQ(later, 0);
    EXPECT_TRUE(backend->press(18, ctrlAlt));
    EXPECT_TRUE(backend->press(49, ctrlAlt));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(center.refs(), (QList<uint32_t>{1, 2}));
    EXPECT_EQ(backend->installCount(), 1);
}

TEST(HotKeyCenter, LaterAnswersCountFromThenOnInRegistrationOrder)
{
    auto backend = std::make_shared<FakeHotKeyBackend>();
    backend->holdAnswers(); // a desktop service that has not replied yet
    backend->refuse(19, ctrlAlt);
    QList<int> ran;
    {
        HotKeyCenter center(backend);
        for (int n : {1, 2, 3})
            center.registerHotKey(HotKeyCenter::digitKeyCodes[n - 1], ctrlAlt,
                                  [&ran, n] { ran.append(n); });
        EXPECT_EQ(center.pending(), 3);
        EXPECT_TRUE(center.refs().isEmpty());

        backend->answerHeld(); // last asked, first answered
        EXPECT_EQ(center.pending(), 0);
        EXPECT_EQ(center.refs(), (QList<uint32_t>{1, 3}));
        EXPECT_TRUE(backend->press(18, ctrlAlt));
        EXPECT_TRUE(backend->press(20, ctrlAlt));
        EXPECT_EQ(ran, (QList<int>{1, 3}));

        // An answer still out when the registry goes finds nothing to update.
        center.registerHotKey(21, ctrlAlt, [] { FAIL(); });
    }
    backend->answerHeld();
    EXPECT_EQ(ran, (QList<int>{1, 3}));
}

TEST(HotKeyCenter, TurnsTheRegistrysCodesIntoChords)
{
    using C = HotKeyCenter;
    constexpr uint8_t control = Chord::control, alt = Chord::alt, shift = Chord::shift;
    const struct
    {
        uint32_t keyCode;
        uint32_t modifiers;
        std::optional<Chord> chord;
    } rows[] = {
        {49, 0x1800, Chord{u' ', control | alt}},
        {18, 0x1800, Chord{u'1', control | alt}},
        {23, 0x1800, Chord{u'5', control | alt}}, // the digit codes are not in numeric order
        {22, 0x1800, Chord{u'6', control | alt}},
        {25, 0x1800, Chord{u'9', control | alt}},
        {28, C::shiftKey | C::controlKey, Chord{u'8', control | shift}},
        {26, C::cmdKey, Chord{u'7', control}}, // Command is Control
        {19, 0, Chord{u'2', 0}},
        {24, 0x1800, std::nullopt},          // "=", not one of the registry's keys
        {0, 0x1800, std::nullopt},           // "A"
        {18, 0x1800 | 0x0400, std::nullopt}, // Caps Lock is no modifier of a chord
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.keyCode << " " << row.modifiers);
        EXPECT_EQ(C::chord(row.keyCode, row.modifiers), row.chord);
    }

    // Codes that name no chord are refused before the backend is asked, and use up their id.
    auto backend = std::make_shared<FakeHotKeyBackend>();
    HotKeyCenter center(backend);
    center.registerHotKey(24, ctrlAlt, [] { FAIL(); });
    center.registerHotKey(18, ctrlAlt, [] {});
    ASSERT_EQ(backend->grabs().size(), 1);
    EXPECT_EQ(backend->grabs()[0].id, 2u);
    EXPECT_EQ(center.refs(), (QList<uint32_t>{2}));
}

TEST(HotKeyCenter, WithoutABackendEveryChordIsRefusedButIdsAdvance)
{
    HotKeyCenter center(nullptr);
    center.registerHotKey(49, ctrlAlt, [] { FAIL(); });
    center.registerHotKey(18, ctrlAlt, [] { FAIL(); });
    EXPECT_TRUE(center.refs().isEmpty());
    EXPECT_EQ(center.nextID(), 3u);
    center.dispatch(1);
}

} // namespace
