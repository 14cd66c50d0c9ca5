// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "app/SingleInstance.h"

#include "control/ControlServer.h"
#include "library/LaunchModes.h"

#include <QDir>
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

TEST(SingleInstanceTest, ATestLaunchNeverMeetsTheUsersKeyloom)
{
    QTemporaryDir dir;
    SingleInstance user(dir.path(), LaunchModes::instanceName(false, false, 100));
    ASSERT_TRUE(user.claim());
    QStringList opened;
    ControlHandlers handlers;
    handlers.openWindow = [&](const QString& id) { opened << id; };
    ControlServer control(handlers);
    control.listen(user.server());

    // Each test launch has a lock and a socket of its own: it neither hands over to the user's
    // Keyloom nor takes its lock, and two test launches do not meet either.
    const QString names[] = {LaunchModes::instanceName(true, false, 200),
                             LaunchModes::instanceName(false, true, 200),
                             LaunchModes::instanceName(true, true, 300)};
    std::vector<std::unique_ptr<SingleInstance>> tests;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        tests.push_back(std::make_unique<SingleInstance>(dir.path(), name));
        EXPECT_TRUE(tests.back()->claim()) << "a test launch runs beside the user's Keyloom";
        ASSERT_NE(tests.back()->server(), nullptr);
        EXPECT_NE(tests.back()->lockPath(), user.lockPath());
        EXPECT_NE(tests.back()->socketPath(), user.socketPath());
    }
    QTest::qWait(100);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(user.lockPath(), dir.filePath("keyloom.lock"));
    EXPECT_EQ(user.socketPath(), dir.filePath("keyloom.socket"));
}

TEST(SingleInstanceTest, AFolderOthersCanWriteToHoldsNoLockAndNoSocket)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::setPermissions(
        dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
    SingleInstance alone(dir.path());
    EXPECT_TRUE(alone.claim()) << "it runs, alone";
    EXPECT_EQ(alone.server(), nullptr);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList());
}
