// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QIcon>
#include <QWidget>

// What the detail column shows when no single snippet is selected: a keyboard symbol, a title and
// a hint, centred. It paints them itself so assistive technologies meet one element, named by
// its texts, and never the symbol.
class SnippetPlaceholder : public QWidget
{
    Q_OBJECT
public:
    explicit SnippetPlaceholder(QWidget* parent = nullptr);

    static QString title();
    static QString hint();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout
    {
        QRect icon, title, hint;
        QSize size;
    };
    Layout layoutFor(int width) const;
    QFont titleFont() const;

    QIcon m_icon;
};
