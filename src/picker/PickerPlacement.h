// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// One screen: its whole area and the part windows may use (less panels and docks).
struct ScreenArea
{
    QRect geometry;
    QRect available;
};

// Top-left corner for a panel of `size` opened at `pointer` (y grows downwards): the corner sits
// at the pointer, pushed back so the bottom and right edges stay in the available area of the
// screen holding the pointer, then, applied last, so the top and left edges do. A panel taller
// than the area thus lines up with its top and overhangs the bottom; one wider than the area
// lines up with its right edge and overhangs the left.
// A screen holds the pointer by the half-open test (left <= x < left + width, same for y); when
// none does, the primary screen's available area is used, and without one the panel goes to (0,0).
QPoint originNearPointer(QPoint pointer, const QList<ScreenArea>& screens,
                         const std::optional<QRect>& primaryAvailable, QSize size);
