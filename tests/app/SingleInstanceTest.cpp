// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "app/SingleInstance.h"

#include "control/ControlServer.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <future>

TEST(SingleInstanceTest, SecondClaimHandsOverToTheFirst)
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    ASSERT_TRUE(first.claim());
    ASSERT_NE(first.server(), nullptr);
    QStringList opened;
    ControlHandlers handlers;
    handlers.openWindow = [&](const QString& id) { opened << id; };
    ControlServer control(handlers);
    control.listen(first.server());

    // The second launch waits for the first's answer, so it runs beside this event loop.
    auto second = std::async(std::launch::async, [&] {
        SingleInstance next(dir.path());
        return next.claim();
    });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return second.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
        10000));
    EXPECT_FALSE(second.get());
    EXPECT_EQ(opened, QStringList{"snippets"});

    // A launch started for a command leaves the running one alone.
    SingleInstance quiet(dir.path());
    EXPECT_FALSE(quiet.claim(false));
    QTest::qWait(100);
    EXPECT_EQ(opened, QStringList{"snippets"});
}

TEST(SingleInstanceTest, AFolderLeftByAnEndedInstanceIsReclaimed)
{
    QTemporaryDir dir;
    {
        SingleInstance gone(dir.path());
        ASSERT_TRUE(gone.claim());
    }
    SingleInstance next(dir.path());
    EXPECT_TRUE(next.claim());
}
