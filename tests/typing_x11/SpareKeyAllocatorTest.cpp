// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "typing/x11/SpareKeyAllocator.h"

#include <gtest/gtest.h>

#include <set>

namespace {
using KeySym = SpareKeyAllocator::KeySym;

const SpareKeyAllocator::MayRebind any = [](unsigned) { return true; };
const SpareKeyAllocator::MayRebind none = [](unsigned) { return false; };

std::vector<KeySym> symbols(KeySym first, int count)
{
    std::vector<KeySym> result;
    for (int i = 0; i < count; ++i)
        result.push_back(first + KeySym(i));
    return result;
}

TEST(SpareKeyAllocatorTest, BindsEverythingThatFitsInOnePlanOnEveryLevel)
{
    for (int levels : {2, 4}) {
        SCOPED_TRACE(levels);
        SpareKeyAllocator allocator({93, 97, 120}, levels);
        const auto text = symbols(0x1004E00, 3 * levels);
        const auto changed = allocator.plan(text, none);
        EXPECT_EQ(std::set<unsigned>(changed.begin(), changed.end()),
                  (std::set<unsigned>{93, 97, 120}));
        std::set<std::pair<unsigned, int>> slots;
        for (KeySym keysym : text) {
            const auto slot = allocator.slotFor(keysym);
            ASSERT_TRUE(slot) << std::hex << keysym;
            EXPECT_LT(slot->level, levels);
            slots.insert({slot->keycode, slot->level});
        }
        EXPECT_EQ(slots.size(), text.size()) << "each keysym has a slot of its own";
        EXPECT_TRUE(allocator.plan(text, any).empty()) << "nothing to change once bound";
    }
}

TEST(SpareKeyAllocatorTest, RebindsOnlyKeysAllowedAndNotNeededSoon)
{
    SpareKeyAllocator allocator({10, 11}, 2);
    const auto first = symbols(0x1000100, 4);
    allocator.plan(first, none);
    const unsigned keyOfA = allocator.slotFor(first[0])->keycode;

    // Next: the first keysym again, then two new ones. The key holding it must stay.
    const std::vector<KeySym> next{first[0], 0x1000200, 0x1000201};
    EXPECT_TRUE(allocator.plan(next, none).empty()) << "keys still in flight must not be rebound";

    const auto changed = allocator.plan(next, any);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_NE(changed.front(), keyOfA);
    EXPECT_EQ(allocator.slotFor(first[0])->keycode, keyOfA);
    EXPECT_TRUE(allocator.slotFor(0x1000200) && allocator.slotFor(0x1000201));
    for (KeySym gone : {first[2], first[3]})
        EXPECT_FALSE(allocator.slotFor(gone));
}

// Keys half-filled with keysyms needed later must not starve the one needed next.
TEST(SpareKeyAllocatorTest, AlwaysFindsRoomForTheNextKeysym)
{
    SpareKeyAllocator allocator({10, 11}, 2);
    allocator.plan(std::vector<KeySym>{1, 9, 2, 8}, any); // 10:{1,9} 11:{2,8}
    const std::vector<KeySym> next{3, 1, 2, 4};
    const auto changed = allocator.plan(next, any);
    EXPECT_FALSE(changed.empty());
    EXPECT_TRUE(allocator.slotFor(3)) << "the next keysym must be bound";
}

TEST(SpareKeyAllocatorTest, ReleasingEmptiesAllowedKeysAndNewDeliveriesDropUnneededBindings)
{
    SpareKeyAllocator allocator({10, 11, 12}, 2);
    allocator.plan(symbols(100, 6), any);
    const auto changed = allocator.plan(std::vector<KeySym>{100, 101}, any, true);
    EXPECT_EQ(std::set<unsigned>(changed.begin(), changed.end()).size(), 2u);
    EXPECT_TRUE(allocator.slotFor(100) && allocator.slotFor(101));
    EXPECT_FALSE(allocator.slotFor(102));
    EXPECT_TRUE(allocator.release(none).empty());
    EXPECT_EQ(allocator.release(any).size(), 1u);
    EXPECT_FALSE(allocator.slotFor(100));
}

TEST(SpareKeyAllocatorTest, WithoutSpareKeysNothingIsBound)
{
    SpareKeyAllocator allocator({}, 2);
    EXPECT_TRUE(allocator.plan(symbols(1, 3), any).empty());
    EXPECT_FALSE(allocator.slotFor(1));
}
} // namespace
