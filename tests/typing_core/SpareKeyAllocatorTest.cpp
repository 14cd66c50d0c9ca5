// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "typing/core/SpareKeyAllocator.h"
#include "typing/core/QuietKeys.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {
using KeySym = SpareKeyAllocator::KeySym;
using namespace std::chrono_literals;

std::vector<KeySym> symbols(KeySym first, int count)
{
    std::vector<KeySym> result;
    for (int i = 0; i < count; ++i)
        result.push_back(first + KeySym(i));
    return result;
}

std::set<unsigned> asSet(const std::vector<unsigned>& keycodes)
{
    return {keycodes.begin(), keycodes.end()};
}

// The two rebind rules the posters inject, driven by the test: a key is pressed, later the
// receiver has taken every press (the X11 receiver answered the ping behind them; on Wayland the
// key has been quiet for a second).
struct Rule
{
    const char* name;
    std::function<SpareKeyAllocator::RebindRule()> make;
    std::function<void(unsigned keycode)> press;
    std::function<void()> takeEveryPress;
};

std::vector<Rule> rules()
{
    auto pending = std::make_shared<std::set<unsigned>>();
    auto quiet = std::make_shared<QuietKeys>(1s);
    auto now =
        std::make_shared<QuietKeys::Clock::time_point>(QuietKeys::Clock::time_point{} + 100s);
    return {
        {"confirmed by the receiver",
         [pending] {
             pending->clear();
             return [pending](unsigned keycode) { return !pending->contains(keycode); };
         },
         [pending](unsigned keycode) { pending->insert(keycode); },
         [pending] { pending->clear(); }},
        {"quiet for a second",
         [quiet, now] {
             quiet->forget();
             return [quiet, now](unsigned keycode) { return quiet->isQuiet(keycode, *now); };
         },
         [quiet, now](unsigned keycode) {
             quiet->markUsed(keycode, *now);
             *now += 10ms;
         },
         [now] { *now += 1s; }},
    };
}

TEST(SpareKeyAllocatorTest, BindsEverythingThatFitsInOnePlanOnEveryLevel)
{
    for (int levels : {2, 4}) {
        SCOPED_TRACE(levels);
        SpareKeyAllocator allocator([](unsigned) { return false; }, {93, 97, 120}, levels);
        const auto text = symbols(0x1004E00, 3 * levels);
        EXPECT_EQ(asSet(allocator.plan(text)), (std::set<unsigned>{93, 97, 120}))
            << "empty keys take symbols whatever the rule says";
        std::set<std::pair<unsigned, int>> slots;
        for (KeySym keysym : text) {
            const auto slot = allocator.slotFor(keysym);
            ASSERT_TRUE(slot) << std::hex << keysym;
            EXPECT_LT(slot->level, levels);
            slots.insert({slot->keycode, slot->level});
        }
        EXPECT_EQ(slots.size(), text.size()) << "each keysym has a slot of its own";
        EXPECT_EQ(allocator.boundCount(), 3u);
        EXPECT_TRUE(allocator.plan(text).empty()) << "nothing to change once bound";
    }
}

TEST(SpareKeyAllocatorTest, RebindsOnlyKeysWhosePressesWereTakenAndThatAreNotNeededSoon)
{
    for (const Rule& rule : rules()) {
        SCOPED_TRACE(rule.name);
        SpareKeyAllocator allocator(rule.make(), {10, 11}, 2);
        const auto first = symbols(0x1000100, 4);
        allocator.plan(first);
        for (unsigned keycode : {10u, 11u})
            rule.press(keycode);
        const unsigned keyOfA = allocator.slotFor(first[0])->keycode;

        // Next: the first keysym again, then two new ones. The key holding it must stay.
        const std::vector<KeySym> next{first[0], 0x1000200, 0x1000201};
        EXPECT_TRUE(allocator.plan(next).empty()) << "keys still in flight must not be rebound";
        EXPECT_TRUE(allocator.release().empty());

        rule.takeEveryPress();
        const auto changed = allocator.plan(next);
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_NE(changed.front(), keyOfA);
        EXPECT_EQ(allocator.slotFor(first[0])->keycode, keyOfA);
        EXPECT_TRUE(allocator.slotFor(0x1000200) && allocator.slotFor(0x1000201));
        for (KeySym gone : {first[2], first[3]})
            EXPECT_FALSE(allocator.slotFor(gone));
    }
}

// Bindings the receiver knows already are worth keeping: a new keysym goes to an empty key
// before a bound one, even one the rule would let go.
TEST(SpareKeyAllocatorTest, FillsEmptyKeysBeforeRebindingBoundOnes)
{
    for (const Rule& rule : rules()) {
        SCOPED_TRACE(rule.name);
        SpareKeyAllocator allocator(rule.make(), {10, 11, 12}, 2);
        allocator.plan(std::vector<KeySym>{1, 2});
        const unsigned bound = allocator.slotFor(1)->keycode;
        rule.press(bound);
        rule.takeEveryPress();
        const auto changed = allocator.plan(std::vector<KeySym>{3});
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_NE(changed.front(), bound);
        EXPECT_TRUE(allocator.slotFor(1) && allocator.slotFor(2));
    }
}

// Keys half-filled with keysyms needed later must not starve the one needed next.
TEST(SpareKeyAllocatorTest, AlwaysFindsRoomForTheNextKeysym)
{
    SpareKeyAllocator allocator({}, {10, 11}, 2);
    allocator.plan(std::vector<KeySym>{1, 9, 2, 8}); // 10:{1,9} 11:{2,8}
    const std::vector<KeySym> next{3, 1, 2, 4};
    EXPECT_FALSE(allocator.plan(next).empty());
    EXPECT_TRUE(allocator.slotFor(3)) << "the next keysym must be bound";
}

// A text that repeats a few missing characters for a long stretch: what comes after it is still
// bound in the same change, and a new delivery keeps it bound.
TEST(SpareKeyAllocatorTest, LooksPastLongRepeatsOfTheSameKeysyms)
{
    std::vector<KeySym> text(1500, 0x10000e9);
    text.push_back(0x1000101);
    SpareKeyAllocator allocator({}, {10, 11}, 2);
    allocator.plan(text);
    EXPECT_TRUE(allocator.slotFor(0x10000e9) && allocator.slotFor(0x1000101));
    allocator.plan(text, true);
    EXPECT_TRUE(allocator.slotFor(0x1000101)) << "dropped although the text still needs it";
}

TEST(SpareKeyAllocatorTest, ANewDeliveryAndTheRestoreEmptyOnlyWhatTheRuleLetsGo)
{
    for (const Rule& rule : rules()) {
        SCOPED_TRACE(rule.name);
        SpareKeyAllocator allocator(rule.make(), {10, 11, 12}, 2);
        allocator.plan(symbols(100, 6));
        for (unsigned keycode : {10u, 11u, 12u})
            rule.press(keycode);
        EXPECT_TRUE(allocator.plan(std::vector<KeySym>{100, 101}, true).empty());

        rule.takeEveryPress();
        EXPECT_EQ(allocator.plan(std::vector<KeySym>{100, 101}, true).size(), 2u);
        EXPECT_TRUE(allocator.slotFor(100) && allocator.slotFor(101));
        EXPECT_FALSE(allocator.slotFor(102));

        rule.press(allocator.slotFor(100)->keycode);
        EXPECT_TRUE(allocator.release().empty());
        EXPECT_EQ(allocator.releaseAll().size(), 1u) << "at exit the keymap goes back at once";
        EXPECT_FALSE(allocator.slotFor(100));
        EXPECT_EQ(allocator.boundCount(), 0u);
    }
}

// When nothing may be rebound in time, the poster picks a key that holds nothing needed soon
// and puts the keysym there itself.
TEST(SpareKeyAllocatorTest, TheLastResortTakesOnlyAKeyNotNeededSoon)
{
    SpareKeyAllocator allocator([](unsigned) { return false; }, {10, 11}, 2);
    allocator.plan(std::vector<KeySym>{1, 2, 3, 4});
    const unsigned keyOfOne = allocator.slotFor(1)->keycode;
    const std::vector<KeySym> upcoming{5, 1};
    ASSERT_TRUE(allocator.plan(upcoming).empty());
    const auto candidates = allocator.candidates(upcoming);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_NE(candidates.front(), keyOfOne);

    allocator.assign(candidates.front(), 5);
    EXPECT_EQ(allocator.slotFor(5)->keycode, candidates.front());
    EXPECT_TRUE(allocator.slotFor(1));
    EXPECT_FALSE(allocator.slotFor(3) || allocator.slotFor(4));
}

TEST(SpareKeyAllocatorTest, WithoutSpareKeysNothingIsBound)
{
    SpareKeyAllocator allocator({}, {}, 2);
    EXPECT_TRUE(allocator.plan(symbols(1, 3)).empty());
    EXPECT_FALSE(allocator.slotFor(1));
    EXPECT_EQ(allocator.capacity(), 0u);
}
} // namespace
