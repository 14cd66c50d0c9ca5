#include "typing/x11/SpareKeyAllocator.h"

#include <gtest/gtest.h>

#include <set>

namespace {
using namespace std::chrono_literals;
using KeySym = SpareKeyAllocator::KeySym;
using Clock = SpareKeyAllocator::Clock;

const Clock::time_point t0 = Clock::time_point{} + 1h;

std::vector<KeySym> symbols(KeySym first, int count)
{
    std::vector<KeySym> result;
    for (int i = 0; i < count; ++i)
        result.push_back(first + KeySym(i));
    return result;
}

TEST(SpareKeyAllocatorTest, BindsEverythingThatFitsInOnePlanTwoLevelsPerKey)
{
    SpareKeyAllocator allocator({93, 97, 120}, 100ms);
    const auto text = symbols(0x1004E00, 6);
    const auto changed = allocator.plan(text, t0);
    EXPECT_EQ(std::set<unsigned>(changed.begin(), changed.end()),
              (std::set<unsigned>{93, 97, 120}));
    std::set<std::pair<unsigned, int>> slots;
    for (KeySym keysym : text) {
        const auto slot = allocator.slotFor(keysym);
        ASSERT_TRUE(slot) << std::hex << keysym;
        slots.insert({slot->keycode, slot->level});
    }
    EXPECT_EQ(slots.size(), 6u) << "each keysym has a slot of its own";
    EXPECT_TRUE(allocator.plan(text, t0 + 1s).empty()) << "nothing to change once bound";
}

TEST(SpareKeyAllocatorTest, RebindsOnlyKeysThatWentQuietAndAreNotNeededSoon)
{
    SpareKeyAllocator allocator({10, 11}, 100ms);
    const auto first = symbols(0x1000100, 4);
    allocator.plan(first, t0);
    for (KeySym keysym : first)
        allocator.markUsed(allocator.slotFor(keysym)->keycode, t0 + 10ms);
    const unsigned keyOfA = allocator.slotFor(first[0])->keycode;

    // Next: the first keysym again, then two new ones. The key holding it must stay.
    const std::vector<KeySym> next{first[0], 0x1000200, 0x1000201};
    EXPECT_TRUE(allocator.plan(next, t0 + 50ms).empty())
        << "keys used 40 ms ago must not be rebound";
    const auto ready = allocator.readyAt(0x1000200, next);
    ASSERT_TRUE(ready);
    EXPECT_EQ(*ready, t0 + 110ms);

    const auto changed = allocator.plan(next, *ready);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_NE(changed.front(), keyOfA);
    EXPECT_EQ(allocator.slotFor(first[0])->keycode, keyOfA);
    EXPECT_TRUE(allocator.slotFor(0x1000200) && allocator.slotFor(0x1000201));
    for (KeySym gone : {first[2], first[3]})
        EXPECT_FALSE(allocator.slotFor(gone) &&
                     allocator.slotFor(gone)->keycode == changed.front());
}

// Keys half-filled with keysyms needed later must not starve the one needed next.
TEST(SpareKeyAllocatorTest, AlwaysFindsRoomForTheNextKeysym)
{
    SpareKeyAllocator allocator({10, 11}, 100ms);
    allocator.plan(std::vector<KeySym>{1, 9, 2, 8}, t0); // 10:{1,9} 11:{2,8}
    const std::vector<KeySym> next{3, 1, 2, 4};
    const auto changed = allocator.plan(next, t0 + 1s);
    EXPECT_FALSE(changed.empty());
    EXPECT_TRUE(allocator.slotFor(3)) << "the next keysym must be bound";
}

TEST(SpareKeyAllocatorTest, ReleasingEmptiesEveryKeyAndNewDeliveriesDropUnneededBindings)
{
    SpareKeyAllocator allocator({10, 11, 12}, 100ms);
    allocator.plan(symbols(100, 6), t0);
    const auto changed = allocator.plan(std::vector<KeySym>{100, 101}, t0 + 1s, true);
    EXPECT_EQ(std::set<unsigned>(changed.begin(), changed.end()).size(), 2u);
    EXPECT_TRUE(allocator.slotFor(100) && allocator.slotFor(101));
    EXPECT_FALSE(allocator.slotFor(102));
    EXPECT_EQ(allocator.releaseAll().size(), 1u);
    EXPECT_FALSE(allocator.slotFor(100));
}

TEST(SpareKeyAllocatorTest, WithoutSpareKeysNothingIsBound)
{
    SpareKeyAllocator allocator({}, 100ms);
    EXPECT_TRUE(allocator.plan(symbols(1, 3), t0).empty());
    EXPECT_FALSE(allocator.slotFor(1));
    EXPECT_FALSE(allocator.force(1, std::vector<KeySym>{1}));
}
} // namespace
