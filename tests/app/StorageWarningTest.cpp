// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "app/StorageWarning.h"
#include "library/Preferences.h"

#include <QAccessible>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Hidden, the warning is nothing a screen reader could stop at; shown, it says the problem.
TEST(StorageWarningTest, ShowsOnlyWhileThereIsAProblem)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath("Keyloom.json"));
    StorageWarning warning(prefs);
    const auto expectQuiet = [&] {
        EXPECT_TRUE(warning.isHidden());
        EXPECT_TRUE(warning.text().isEmpty());
        EXPECT_EQ(warning.focusPolicy(), Qt::NoFocus);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&warning);
        EXPECT_TRUE(iface->text(QAccessible::Name).isEmpty());
        EXPECT_FALSE(iface->state().focusable);
    };
    expectQuiet();

    prefs.reportProblem(QStringLiteral("Changes could not be saved."), true);
    EXPECT_FALSE(warning.isHidden());
    EXPECT_EQ(warning.text(), QStringLiteral("\u26A0 Changes could not be saved."));
    EXPECT_EQ(warning.accessibleName(), QStringLiteral("Changes could not be saved."));
    EXPECT_TRUE(warning.textInteractionFlags() & Qt::TextSelectableByMouse) << "a path to copy";

    prefs.reportProblem(QString());
    expectQuiet();
}

} // namespace
