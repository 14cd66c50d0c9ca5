// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "typing/MainLoopTask.h"

#include "support/FakeTypingEnvironment.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Counts live instances: a frame's locals show whether the frame is still there.
struct Tracked
{
    static inline int alive = 0;
    Tracked() { ++alive; }
    ~Tracked() { --alive; }
    Tracked(const Tracked&) = delete;
};

// A wait that keeps its `done` until the test calls or drops it.
struct HeldWaits
{
    std::vector<MainLoopTask::Done> pending;
    MainLoopTask::Wait wait()
    {
        return MainLoopTask::Wait(
            [this](MainLoopTask::Done done) { pending.push_back(std::move(done)); });
    }
};

MainLoopTask inner(HeldWaits& waits, QStringList& log)
{
    const Tracked tracked;
    log << "inner waits";
    co_await waits.wait();
    log << "inner resumed";
}

MainLoopTask outer(HeldWaits& waits, QStringList& log)
{
    const Tracked tracked;
    log << "outer starts";
    co_await inner(waits, log);
    log << "outer ends";
}

} // namespace

TEST(MainLoopTaskTest, StartsFromTheEventLoopResumesOnceAndFreesEveryFrame)
{
    HeldWaits waits;
    QStringList log;
    outer(waits, log).start();
    EXPECT_TRUE(log.isEmpty()) << "the body must not run inside start()";

    drainEvents();
    EXPECT_EQ(log, QStringList({"outer starts", "inner waits"}));
    EXPECT_EQ(Tracked::alive, 2);
    ASSERT_EQ(waits.pending.size(), 1u);

    waits.pending[0]();
    EXPECT_EQ(log, QStringList({"outer starts", "inner waits", "inner resumed", "outer ends"}));
    EXPECT_EQ(Tracked::alive, 0);

    waits.pending[0](); // a second call must not touch the freed frames
    EXPECT_EQ(log.size(), 4);
}

TEST(MainLoopTaskTest, AWaitThatDropsItsDoneDestroysTheWholeChain)
{
    HeldWaits waits;
    QStringList log;
    outer(waits, log).start();
    drainEvents();
    ASSERT_EQ(Tracked::alive, 2);

    waits.pending.clear();
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(log, QStringList({"outer starts", "inner waits"}));
}
