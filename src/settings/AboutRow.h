// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QIcon>
#include <QWidget>

class QSpacerItem;

// The About section: the application icon, its name, the version line and the website link.
// The icon is painted by the row itself so assistive technologies do not announce it.
class AboutRow : public QWidget
{
    Q_OBJECT
public:
    explicit AboutRow(QWidget* parent = nullptr);

    static constexpr int iconSize = 56;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon m_icon;
    QSpacerItem* m_iconSlot = nullptr;
};
