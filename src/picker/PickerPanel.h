// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QWidget>

// The picker's floating window: frameless, above other windows, not in the task bar, and able
// to take the keyboard focus. Draws a 1 px edge in the palette's mid colour around its content.
// Reports when it stops being the active window.
class PickerPanel : public QWidget
{
    Q_OBJECT
public:
    explicit PickerPanel(QWidget* parent = nullptr);

    static constexpr int frameWidth = 1;
    QColor frameColor() const;

signals:
    // The panel was the active window and no longer is (the user went elsewhere).
    void resignedKey();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_wasActive = false;
};
