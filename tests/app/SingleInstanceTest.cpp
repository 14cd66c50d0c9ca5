#include "app/SingleInstance.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SingleInstanceTest, SecondClaimHandsOverToTheFirst)
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    ASSERT_TRUE(first.claim());
    QSignalSpy opened(&first, &SingleInstance::openSnippetsRequested);

    SingleInstance second(dir.path());
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(opened.wait(5000));
    EXPECT_EQ(opened.count(), 1);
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
