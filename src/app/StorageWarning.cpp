// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "StorageWarning.h"

#include "library/Preferences.h"

StorageWarning::StorageWarning(Preferences& defaults, QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("storageWarning"));
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setContentsMargins(8, 6, 8, 6);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xFF, 0xF3, 0xCD));
    p.setColor(QPalette::WindowText, QColor(0x66, 0x4D, 0x03));
    setPalette(p);
    connect(&defaults, &Preferences::storageProblem, this, &StorageWarning::show);
    show(defaults.problem());
}

void StorageWarning::show(const QString& message)
{
    // Without a problem it holds nothing, not even the sign, and takes no click focus: a screen
    // reader lists hidden objects too. With one, the backup's path can be selected and copied.
    setText(message.isEmpty() ? QString() : QStringLiteral("\u26A0 ") + message);
    setAccessibleName(message);
    setTextInteractionFlags(message.isEmpty() ? Qt::NoTextInteraction : Qt::TextSelectableByMouse);
    setVisible(!message.isEmpty());
}
