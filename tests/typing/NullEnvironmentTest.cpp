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
    environment.pasteboard->setString(QString("x"));
    EXPECT_EQ(environment.pasteboard->string(), std::nullopt);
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
