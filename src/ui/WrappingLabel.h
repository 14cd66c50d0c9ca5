// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QLabel>

// A word-wrapped label that a layout never squeezes below the lines it needs at the width it
// has. Layouts ask a wrapped label for one minimum height whatever its width, so a narrow window
// (a large scale, a long translation) cut the last lines off.
class WrappingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit WrappingLabel(const QString& text, QWidget* parent = nullptr);

    // Hides QLabel::setText: new text needs a new height at the same width.
    void setText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitHeight();
};
