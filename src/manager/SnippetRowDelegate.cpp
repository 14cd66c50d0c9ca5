// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "manager/SnippetRowDelegate.h"

#include "library/SnippetFilter.h"
#include "manager/SnippetListModel.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>

namespace {
constexpr int horizontalPadding = 6;
constexpr int verticalPadding = 4;
constexpr int tagGap = 8;
} // namespace

QString SnippetRowDelegate::rowLine(const QString& title)
{
    // A row never shows more than a few hundred characters; measuring more would be wasted.
    constexpr qsizetype shownCharacters = 1000;
    QString line = visibleLineBreaks(title.left(shownCharacters));
    line.replace(QChar::LineSeparator, QChar(0x23CE));
    line.replace(QChar::ParagraphSeparator, QChar(0x23CE));
    return line;
}

QFont SnippetRowDelegate::tagFont(const QFont& base)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() * 0.85 : 8.0);
    return font;
}

void SnippetRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The model's own title: the style option's text has its line breaks made line separators.
    const QString title = rowLine(index.data(Qt::DisplayRole).toString());
    opt.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        (opt.state & QStyle::State_Enabled)
            ? ((opt.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive)
            : QPalette::Disabled;
    const QColor ink =
        opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    QRect area = opt.rect.adjusted(horizontalPadding, 0, -horizontalPadding, 0);

    painter->save();
    painter->setPen(ink);
    const QString tag = index.data(SnippetListModel::ShortcutRole).toString();
    if (!tag.isEmpty()) {
        const QFont font = tagFont(opt.font);
        painter->setFont(font);
        const int width = QFontMetrics(font).horizontalAdvance(tag);
        painter->drawText(QRect(area.right() - width + 1, area.top(), width, area.height()),
                          Qt::AlignRight | Qt::AlignVCenter, tag);
        area.setRight(area.right() - width - tagGap);
    }
    painter->setFont(opt.font);
    const QString shown = QFontMetrics(opt.font).elidedText(title, Qt::ElideRight, area.width());
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter->restore();
}

QSize SnippetRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const int height =
        std::max(QFontMetrics(option.font).height(), QFontMetrics(tagFont(option.font)).height());
    // Narrower than the narrowest list: a row is as wide as the list and elides its title, so
    // the list never scrolls sideways and the shortcut stays in sight.
    return QSize(120, height + 2 * verticalPadding);
}
