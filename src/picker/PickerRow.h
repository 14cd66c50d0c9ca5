// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "library/Snippet.h"

#include <QStyledItemDelegate>

#include <optional>

class QPainter;

// One picker row: the title in bold, below it the text on one line with line breaks and tabs
// made visible (cut off by the width), and on the right the "Ctrl+N" badge of the first nine rows.
class PickerRow
{
public:
    PickerRow(const Snippet& snippet, std::optional<int> shortcutIndex);

    const Snippet& snippet() const { return m_snippet; }
    std::optional<int> shortcutIndex() const { return m_shortcutIndex; }

    // 1…9 for the rows at positions 0…8 of the list, none below them.
    static std::optional<int> shortcutIndexFor(int position);
    // "Ctrl+1" … "Ctrl+9".
    static QString badgeText(int shortcutIndex);
    // The text with "⏎" for line breaks and "⇥" for tabs; long texts are cut well beyond what
    // one line shows, so drawing stays cheap.
    QString previewLine() const;

    static QFont titleFont(const QFont& base);
    static QFont captionFont(const QFont& base);
    static QFont badgeFont(const QFont& base);
    static QSize sizeHint(const QStyleOptionViewItem& option);
    void paint(QPainter* painter, const QStyleOptionViewItem& option) const;

private:
    const Snippet& m_snippet;
    std::optional<int> m_shortcutIndex;
};

// Draws the rows of a PickerModel through PickerRow.
class PickerRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
