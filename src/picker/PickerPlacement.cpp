// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "PickerPlacement.h"

#include <algorithm>

namespace {

bool holds(const QRect& r, QPoint p)
{
    return r.x() <= p.x() && p.x() < r.x() + r.width() && r.y() <= p.y() &&
           p.y() < r.y() + r.height();
}

} // namespace

QPoint originNearPointer(QPoint pointer, const QList<ScreenArea>& screens,
                         const std::optional<QRect>& primaryAvailable, QSize size)
{
    std::optional<QRect> area;
    for (const ScreenArea& screen : screens) {
        if (holds(screen.geometry, pointer)) {
            area = screen.available;
            break;
        }
    }
    const QRect v = area.value_or(primaryAvailable.value_or(QRect(QPoint(0, 0), size)));
    const int right = v.x() + v.width();
    const int bottom = v.y() + v.height();
    // x: right edge inside last, so a too-narrow area keeps the right edge.
    const int x = std::min(std::max(pointer.x(), v.x()), right - size.width());
    // y: bottom edge inside first, then the top edge inside last (below a top bar).
    const int y = std::max(std::min(pointer.y(), bottom - size.height()), v.y());
    return {x, y};
}
