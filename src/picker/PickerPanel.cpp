// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "PickerPanel.h"

#include "ui/AccessibleRoles.h"

#include <QEvent>
#include <QPainter>

PickerPanel::PickerPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    AccessibleRoles::setRole(this, QAccessible::Dialog);
    // The controller owns the panel; closing only hides it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    // Room for the edge that paintEvent draws around the content.
    setContentsMargins(frameWidth, frameWidth, frameWidth, frameWidth);
    // A dialog to assistive technology, named like the window it would have had.
    setWindowTitle(tr("Pick a Snippet"));
    setAccessibleName(tr("Pick a Snippet"));
}

QColor PickerPanel::frameColor() const
{
    return palette().color(QPalette::Mid);
}

void PickerPanel::paintEvent(QPaintEvent*)
{
    // Without a window frame the panel needs its own edge, or it melts into a white window
    // behind it.
    QPainter painter(this);
    painter.setPen(QPen(frameColor(), frameWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void PickerPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow()) {
        m_wasActive = true;
    } else if (m_wasActive) {
        m_wasActive = false;
        emit resignedKey();
    }
}
