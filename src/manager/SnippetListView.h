// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QListView>

// The snippet list: a list view that shows where dragged rows will land, as a line between two
// rows (or below the last one) in the highlight colour.
class SnippetListView : public QListView
{
    Q_OBJECT
public:
    using QListView::QListView;

    // The gap the dragged rows would drop into (0 = above the first row, rowCount() = below the
    // last), or -1 while nothing is dragged over the list.
    int dropGap() const { return m_dropGap; }

protected:
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setDropGap(int gap);
    QRect gapRect(int gap) const;

    int m_dropGap = -1;
};
