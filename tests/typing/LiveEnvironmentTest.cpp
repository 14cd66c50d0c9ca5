#include "typing/TypingController.h"

#include "support/RecordingPoster.h"

#include <gtest/gtest.h>

TEST(LiveEnvironmentTest, ComesFromTheInstalledProviderOnceAndBacksTheSharedController)
{
    auto poster = std::make_shared<RecordingPoster>();
    int made = 0;
    TypingEnvironment::setLiveProvider([&] {
        ++made;
        TypingEnvironment environment = TypingEnvironment::null();
        environment.poster = poster;
        return environment;
    });

    const TypingEnvironment& live = TypingEnvironment::live();
    EXPECT_EQ(&TypingEnvironment::live(), &live);
    EXPECT_EQ(live.poster, poster);

    TypingEnvironment::setLiveProvider([&] {
        ++made;
        return TypingEnvironment::null();
    });
    EXPECT_EQ(TypingEnvironment::live().poster, poster)
        << "a later provider must not replace the live one";
    EXPECT_EQ(made, 1);

    TypingController& shared = TypingController::shared();
    EXPECT_EQ(&TypingController::shared(), &shared);
    EXPECT_EQ(shared.environment().poster, poster);
    EXPECT_FALSE(shared.isTyping());
    EXPECT_EQ(shared.task(), nullptr);
}
