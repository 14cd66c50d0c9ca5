// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "app/AppDelegate.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct Row
{
    const char* name;
    bool uiTesting;
    bool runningTests;
    bool trusted;
    QStringList expected;
};

TEST(AppDelegateTest, LaunchSequence)
{
    const Row rows[] = {
        {"ui testing stops at once", true, false, false, {"isUITesting"}},
        {"test runner stops", false, true, false, {"isUITesting", "isRunningTests"}},
        {"trusted: hot keys, no prompt",
         false,
         false,
         true,
         {"isUITesting", "isRunningTests", "register", "isTrusted"}},
        {"untrusted: hot keys first, then one prompt",
         false,
         false,
         false,
         {"isUITesting", "isRunningTests", "register", "isTrusted", "requestAccess"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QStringList calls;
        AppDelegate::applicationDidFinishLaunching(AppDelegate::Launch{
            [&] {
                calls << "isUITesting";
                return row.uiTesting;
            },
            [&] {
                calls << "isRunningTests";
                return row.runningTests;
            },
            [&] { calls << "register"; },
            [&] {
                calls << "isTrusted";
                return row.trusted;
            },
            [&] { calls << "requestAccess"; },
        });
        EXPECT_EQ(calls, row.expected);
    }
}

} // namespace
