// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "PickerRow.h"

#include "PickerModel.h"
#include "library/SnippetFilter.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeySequence>
#include <QPainter>
#include <QStyle>

namespace {

constexpr int verticalInset = 2;
constexpr int horizontalPadding = 8;
constexpr int lineSpacing = 2;
constexpr int badgeGap = 8;
// A row shows at most a few hundred characters; the rest is never laid out.
constexpr qsizetype previewLimit = 400;

QColor secondaryColor(const QStyleOptionViewItem& option, bool selected)
{
    QColor c = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    c.setAlphaF(selected ? 0.8f : 0.6f);
    return c;
}

} // namespace

PickerRow::PickerRow(const Snippet& snippet, std::optional<int> shortcutIndex)
    : m_snippet(snippet), m_shortcutIndex(shortcutIndex)
{}

std::optional<int> PickerRow::shortcutIndexFor(int position)
{
    return position >= 0 && position < 9 ? std::optional<int>(position + 1) : std::nullopt;
}

QString PickerRow::badgeText(int shortcutIndex)
{
    return QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + shortcutIndex))
        .toString(QKeySequence::NativeText);
}

QString PickerRow::previewLine() const
{
    if (m_snippet.text.size() <= previewLimit)
        return visibleLineBreaks(m_snippet.text);
    return visibleLineBreaks(m_snippet.text.left(previewLimit));
}

QFont PickerRow::titleFont(const QFont& base)
{
    QFont f = base;
    f.setBold(true);
    return f;
}

QFont PickerRow::captionFont(const QFont& base)
{
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() * 0.85 : 9);
    return f;
}

QFont PickerRow::badgeFont(const QFont& base)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(captionFont(base).pointSizeF());
    return f;
}

QSize PickerRow::sizeHint(const QStyleOptionViewItem& option)
{
    const int h = QFontMetrics(titleFont(option.font)).height() + lineSpacing +
                  QFontMetrics(captionFont(option.font)).height() + 2 * verticalInset;
    return {option.rect.width() > 0 ? option.rect.width() : 320, h + 2 * 2};
}

void PickerRow::paint(QPainter* painter, const QStyleOptionViewItem& option) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QRect r = option.rect.adjusted(horizontalPadding, verticalInset + 2, -horizontalPadding,
                                         -(verticalInset + 2));
    int textRight = r.right();

    painter->save();
    if (m_shortcutIndex) {
        const QFont font = badgeFont(option.font);
        const QFontMetrics fm(font);
        const QString badge = badgeText(*m_shortcutIndex);
        const int w = fm.horizontalAdvance(badge);
        painter->setFont(font);
        painter->setPen(secondaryColor(option, selected));
        painter->drawText(QRect(r.right() - w + 1, r.top(), w, r.height()),
                          Qt::AlignRight | Qt::AlignVCenter, badge);
        textRight = r.right() - w - badgeGap;
    }

    const int textWidth = std::max(0, textRight - r.left() + 1);
    const QFont title = titleFont(option.font);
    const QFontMetrics titleMetrics(title);
    painter->setFont(title);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // Titles are user content: drawn verbatim, one line.
    painter->drawText(QRect(r.left(), r.top(), textWidth, titleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      titleMetrics.elidedText(m_snippet.title, Qt::ElideRight, textWidth));

    const QFont caption = captionFont(option.font);
    const QFontMetrics captionMetrics(caption);
    painter->setFont(caption);
    painter->setPen(secondaryColor(option, selected));
    const int y = r.top() + titleMetrics.height() + lineSpacing;
    painter->drawText(QRect(r.left(), y, textWidth, captionMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      captionMetrics.elidedText(previewLine(), Qt::ElideRight, textWidth));
    painter->restore();
}

void PickerRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    const auto* model = qobject_cast<const PickerModel*>(index.model());
    if (!model)
        return;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    const int row = index.row();
    const PickerRow pickerRow(model->snippetAt(row), PickerRow::shortcutIndexFor(row));
    pickerRow.paint(painter, option);
}

QSize PickerRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return PickerRow::sizeHint(option);
}
