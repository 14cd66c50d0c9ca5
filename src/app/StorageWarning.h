// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QLabel>

class Preferences;

// A warning line above a window's content, shown while the preferences file has a problem the
// user must know of (it cannot be read, a save failed, a damaged value was copied aside).
class StorageWarning : public QLabel
{
    Q_OBJECT
public:
    explicit StorageWarning(Preferences& defaults, QWidget* parent = nullptr);

private:
    void show(const QString& message);
};
