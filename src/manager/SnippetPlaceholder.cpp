// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "manager/SnippetPlaceholder.h"

#include "settings/AppIcons.h"

#include <QKeySequence>
#include <QPainter>
#include <QStyle>

namespace {
constexpr int iconExtent = 48;
constexpr int spacing = 8;
constexpr int textFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
} // namespace

SnippetPlaceholder::SnippetPlaceholder(QWidget* parent)
    : QWidget(parent), m_icon(AppIcons::keyboardIcon())
{
    setObjectName(QStringLiteral("snippetPlaceholder"));
    setAccessibleName(title() + QLatin1String(", ") + hint());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QString SnippetPlaceholder::title()
{
    return tr("No Snippet Selected");
}

QString SnippetPlaceholder::hint()
{
    const auto key = [](QKeyCombination keys) {
        return QKeySequence(keys).toString(QKeySequence::NativeText);
    };
    return tr("Drag or press %1 / %2 to reorder \u2014 the first nine snippets get %3\u2026"
              "9.")
        .arg(key(Qt::ALT | Qt::Key_Up), key(Qt::ALT | Qt::Key_Down),
             key(Qt::CTRL | Qt::ALT | Qt::Key_1));
}

QFont SnippetPlaceholder::titleFont() const
{
    QFont bold = font();
    bold.setBold(true);
    if (bold.pointSizeF() > 0)
        bold.setPointSizeF(bold.pointSizeF() * 1.4);
    return bold;
}

SnippetPlaceholder::Layout SnippetPlaceholder::layoutFor(int width) const
{
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    const int textWidth = std::max(1, width - 2 * margin);
    const QRect titleBounds =
        QFontMetrics(titleFont()).boundingRect(QRect(0, 0, textWidth, 10000), textFlags, title());
    const QRect hintBounds =
        QFontMetrics(font()).boundingRect(QRect(0, 0, textWidth, 10000), textFlags, hint());
    Layout layout;
    layout.icon = QRect(0, 0, iconExtent, iconExtent);
    layout.title = QRect(0, 0, textWidth, titleBounds.height());
    layout.hint = QRect(0, 0, textWidth, hintBounds.height());
    const int height = iconExtent + spacing + titleBounds.height() + spacing + hintBounds.height();
    layout.size =
        QSize(std::max({iconExtent, titleBounds.width(), hintBounds.width()}) + 2 * margin,
              height + 2 * margin);
    return layout;
}

QSize SnippetPlaceholder::sizeHint() const
{
    return layoutFor(360).size;
}

QSize SnippetPlaceholder::minimumSizeHint() const
{
    // The detail column is never narrower than this; measured at 160 the wrapped hint alone
    // made the window too tall for a small screen at a large scale.
    constexpr int narrowest = 260;
    return QSize(160, layoutFor(narrowest).size.height());
}

void SnippetPlaceholder::paintEvent(QPaintEvent*)
{
    Layout l = layoutFor(width());
    const int contentHeight = l.size.height();
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    int y = std::max(margin, (height() - contentHeight) / 2 + margin);

    QPainter painter(this);
    m_icon.paint(&painter, QRect((width() - iconExtent) / 2, y, iconExtent, iconExtent));
    y += iconExtent + spacing;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(titleFont());
    painter.drawText(l.title.translated(margin, y), textFlags, title());
    y += l.title.height() + spacing;
    painter.setFont(font());
    painter.drawText(l.hint.translated(margin, y), textFlags, hint());
}
