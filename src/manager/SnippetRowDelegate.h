// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QStyledItemDelegate>

// Draws a snippet row: the title on one line at the leading edge (line breaks shown as ⏎, tabs
// as ⇥), the shortcut tag, when the row has one, at the trailing edge in a small monospaced font.
class SnippetRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static QFont tagFont(const QFont& base);
    // The title as the row draws it.
    static QString rowLine(const QString& title);
};
