// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "settings/AboutRow.h"

#include "settings/AppIcons.h"
#include "settings/VersionInfo.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A label holding one link. Tab gives it the link at once and the next Tab leaves it (a QLabel
// would first stop on the label, then on the link).
class LinkLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QLabel::focusInEvent(event);
        // Reached by Tab: the link is the one to take, ready for Return.
        if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
            QLabel::focusNextPrevChild(event->reason() == Qt::TabFocusReason);
    }
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

} // namespace

AboutRow::AboutRow(QWidget* parent) : QWidget(parent)
{
    m_icon = QApplication::windowIcon().isNull() ? AppIcons::appIcon() : QApplication::windowIcon();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(14);
    // Room for the icon that paintEvent draws. A layout adds no spacing next to a spacer item.
    m_iconSlot = new QSpacerItem(iconSize, iconSize, QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addSpacerItem(m_iconSlot);
    row->addSpacing(14);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(3);
    row->addLayout(lines, 1);
    row->setAlignment(lines, Qt::AlignVCenter);

    auto* name = new QLabel(tr("Keyloom"), this);
    QFont headline = name->font();
    headline.setBold(true);
    name->setFont(headline);
    lines->addWidget(name);

    auto* version = new QLabel(this);
    version->setObjectName(QStringLiteral("aboutVersion"));
    version->setTextFormat(Qt::PlainText);
    version->setText(VersionInfo::versionString());
    version->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lines->addWidget(version);

    const QUrl& url = VersionInfo::websiteUrl();
    auto* link = new LinkLabel(this);
    link->setObjectName(QStringLiteral("aboutWebsiteLink"));
    link->setAccessibleName(tr("Visit the Keyloom website"));
    link->setTextFormat(Qt::RichText);
    link->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                      .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                           VersionInfo::shortWebsiteText(url).toHtmlEscaped()));
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    link->setToolTip(url.toString());
    connect(link, &QLabel::linkActivated, this,
            [] { QDesktopServices::openUrl(VersionInfo::websiteUrl()); });
    lines->addWidget(link);
}

void AboutRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = contentsRect().marginsRemoved(layout()->contentsMargins());
    const QRect target(area.left(), area.top() + (area.height() - iconSize) / 2, iconSize,
                       iconSize);
    m_icon.paint(&painter, target);
}
