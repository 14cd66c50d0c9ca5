// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "typing/x11/CapsLockGuard.h"

#include <gtest/gtest.h>

namespace {
struct FakeLock
{
    bool locked = false;
    int changes = 0;
    CapsLockGuard::Lock lock()
    {
        return {[this] { return locked; },
                [this](bool value) {
                    locked = value;
                    ++changes;
                }};
    }
};

TEST(CapsLockGuardTest, ReleasedWhileEngagedAndPutBackOnEveryPath)
{
    struct Row
    {
        const char* name;
        bool lockedBefore;
        std::function<void(CapsLockGuard&)> run;
        bool lockedDuring;
        int changes;
    };
    const Row rows[] = {
        {"locked: one delivery", true, [](CapsLockGuard& g) { g.engage(); }, false, 2},
        {"unlocked: left alone", false, [](CapsLockGuard& g) { g.engage(); }, false, 0},
        {"nested: relocked once at the outermost end", true,
         [](CapsLockGuard& g) {
             g.engage();
             g.engage();
             g.release();
         },
         false, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeLock fake{row.lockedBefore};
        CapsLockGuard guard(fake.lock());
        row.run(guard);
        EXPECT_EQ(fake.locked, row.lockedDuring);
        while (guard.engaged())
            guard.release();
        EXPECT_EQ(fake.locked, row.lockedBefore);
        EXPECT_EQ(fake.changes, row.changes);
    }
}

TEST(CapsLockGuardTest, RestoreNowOnQuitRelocksOnceAndLaterEndsDoNothing)
{
    FakeLock fake{true};
    CapsLockGuard guard(fake.lock());
    guard.engage();
    guard.engage();
    guard.restoreNow();
    EXPECT_TRUE(fake.locked);
    EXPECT_FALSE(guard.engaged());
    guard.release();
    guard.restoreNow();
    EXPECT_TRUE(fake.locked);
    EXPECT_EQ(fake.changes, 2);
}
} // namespace
