// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "picker/PickerPlacement.h"

#include <gtest/gtest.h>

namespace {

const QSize panel(380, 320);
// A laptop screen with a 28-pixel top bar, and a second screen to its right.
const ScreenArea laptop{QRect(0, 0, 1280, 800), QRect(0, 28, 1280, 772)};
const ScreenArea external{QRect(1280, 0, 1024, 768), QRect(1280, 0, 1024, 768)};

struct Row
{
    const char* name;
    QPoint pointer;
    QList<ScreenArea> screens;
    std::optional<QRect> primary;
    QPoint expected;
};

TEST(PickerPlacement, TopLeftAtThePointerKeptInsideTheAvailableArea)
{
    const QList<ScreenArea> two{laptop, external};
    const std::optional<QRect> laptopArea = laptop.available;
    const Row rows[] = {
        {"middle", {600, 400}, two, laptopArea, {600, 400}},
        {"near the right edge", {1100, 400}, two, laptopArea, {900, 400}},
        {"near the bottom edge", {600, 700}, two, laptopArea, {600, 480}},
        {"on the top bar", {600, 10}, two, laptopArea, {600, 28}},
        {"first column of the second screen", {1280, 400}, two, laptopArea, {1280, 400}},
        {"last column of the first screen", {1279, 400}, two, laptopArea, {900, 400}},
        {"just below every screen: primary area", {600, 800}, two, laptopArea, {600, 480}},
        {"off every screen: primary area", {3000, 100}, two, laptopArea, {900, 100}},
        {"off every screen, other primary", {-50, -50}, two, external.available, {1280, 0}},
        {"area narrower than the panel",
         {100, 100},
         {{QRect(0, 0, 300, 800), QRect(0, 0, 300, 800)}},
         std::nullopt,
         {-80, 100}},
        {"area shorter than the panel",
         {100, 100},
         {{QRect(0, 0, 800, 200), QRect(0, 0, 800, 200)}},
         std::nullopt,
         {100, 0}},
        {"no screens, primary area", {700, 700}, {}, laptopArea, {700, 480}},
        {"no screens at all", {700, 700}, {}, std::nullopt, {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(originNearPointer(row.pointer, row.screens, row.primary, panel), row.expected);
    }
}

} // namespace
