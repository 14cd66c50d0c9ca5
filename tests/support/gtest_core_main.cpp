// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "SkipExitCode.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// Display-free tests get a core application, so timers and queued calls run.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return exitCodeOf(RUN_ALL_TESTS());
}
