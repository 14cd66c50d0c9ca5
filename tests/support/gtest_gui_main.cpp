// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "SkipExitCode.h"

#include <QApplication>
#include <gtest/gtest.h>

// Widgets and end-to-end tests get a full application on whatever platform the runner chose
// (offscreen for widgets tests, xcb inside the private X session).
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return exitCodeOf(RUN_ALL_TESTS());
}
