// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "manager/SnippetListView.h"

#include <QDragMoveEvent>
#include <QPainter>

namespace {
constexpr int indicatorThickness = 2;
}

void SnippetListView::dragMoveEvent(QDragMoveEvent* event)
{
    QListView::dragMoveEvent(event);
    const QPoint at = event->position().toPoint();
    int gap = -1;
    if (model() && model()->canDropMimeData(event->mimeData(), Qt::MoveAction, -1, 0, {})) {
        // Same rule as the drop: the upper half of a row drops above it, the lower half below
        // it, the empty area below the rows at the end.
        const QModelIndex index = indexAt(at);
        if (!index.isValid())
            gap = model()->rowCount();
        else
            gap = at.y() < visualRect(index).center().y() ? index.row() : index.row() + 1;
    }
    setDropGap(gap);
}

void SnippetListView::dragLeaveEvent(QDragLeaveEvent* event)
{
    QListView::dragLeaveEvent(event);
    setDropGap(-1);
}

void SnippetListView::dropEvent(QDropEvent* event)
{
    setDropGap(-1);
    QListView::dropEvent(event);
}

void SnippetListView::setDropGap(int gap)
{
    if (gap == m_dropGap)
        return;
    const QRect before = gapRect(m_dropGap);
    m_dropGap = gap;
    viewport()->update(before.united(gapRect(m_dropGap)));
}

QRect SnippetListView::gapRect(int gap) const
{
    if (gap < 0 || !model())
        return {};
    const int rows = model()->rowCount();
    int y = 0;
    if (rows > 0) {
        y = gap < rows ? visualRect(model()->index(gap, 0)).top()
                       : visualRect(model()->index(rows - 1, 0)).bottom() + 1;
    }
    const int top = std::max(0, y - indicatorThickness / 2);
    return QRect(0, top, viewport()->width(), indicatorThickness);
}

void SnippetListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    const QRect line = gapRect(m_dropGap);
    if (line.isEmpty())
        return;
    QPainter painter(viewport());
    painter.fillRect(line, palette().color(QPalette::Highlight));
}
