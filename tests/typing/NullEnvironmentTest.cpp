// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "typing/TypingEnvironment.h"

#include "support/FakeTypingEnvironment.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

TEST(NullEnvironmentTest, IsNeverTrustedAndReadsDefaults)
{
    const TypingEnvironment environment = TypingEnvironment::null();
    EXPECT_FALSE(environment.isTrusted());
    environment.requestAccess();
    EXPECT_FALSE(environment.isTrusted());
    EXPECT_EQ(environment.settings(), TypingSettings{});
    // Nothing can be sent or pasted, and each says so.
    EXPECT_TRUE(environment.poster->post(Keystroke::unicode("x")).has_value());
    EXPECT_TRUE(environment.pasteboard->put("x", nullptr, false).has_value());
    std::optional<SavedClipboard> saved;
    environment.pasteboard->save([&](SavedClipboard s) { saved = s; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return saved.has_value(); }, 5000));
    EXPECT_FALSE(saved->contents.has_value());
    EXPECT_FALSE(saved->failure.isEmpty());
}

TEST(NullEnvironmentTest, WaitsEndFromTheEventLoopAndCancellationEndsThemAtOnce)
{
    const TypingEnvironment environment = TypingEnvironment::null();
    auto cancel = std::make_shared<Cancellation>();

    int prepared = 0, slept = 0, cancelled = 0;
    environment.prepare(cancel, [&] { ++prepared; });
    environment.sleep(0.001, cancel, [&] { ++slept; });
    EXPECT_EQ(prepared + slept, 0) << "done must not run inside the starting call";
    EXPECT_TRUE(QTest::qWaitFor([&] { return prepared == 1 && slept == 1; }, 5000));

    environment.sleep(3600, cancel, [&] { ++cancelled; });
    cancel->cancel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return cancelled == 1; }, 5000));

    environment.sleep(3600, cancel, [&] { ++cancelled; }); // already cancelled
    EXPECT_TRUE(QTest::qWaitFor([&] { return cancelled == 2; }, 5000));
    drainEvents();
    EXPECT_EQ(cancelled, 2);
}
