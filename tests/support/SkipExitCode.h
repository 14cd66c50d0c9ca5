// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <gtest/gtest.h>

// CTest counts a suite as skipped on this exit code (SKIP_RETURN_CODE), not as passed.
constexpr int skippedExitCode = 77;

// The test program's exit code: RUN_ALL_TESTS()'s, or skippedExitCode when every test that was
// to run skipped itself (what it needs is missing here), so such a run never shows as a pass.
inline int exitCodeOf(int runAllTestsResult)
{
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    if (runAllTestsResult == 0 && unit.test_to_run_count() > 0 &&
        unit.skipped_test_count() == unit.test_to_run_count())
        return skippedExitCode;
    return runAllTestsResult;
}
