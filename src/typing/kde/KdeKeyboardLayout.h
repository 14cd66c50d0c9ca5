// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QObject>

#include <cstdint>

// Which of the user's configured keyboard layouts is active on KDE Plasma, as KWin announces it
// on the session bus (org.kde.keyboard /Layouts). A client without the keyboard focus learns it
// nowhere else. With a single layout KWin offers no such service: the layout is then 0.
// Main thread only; never blocks (the first answer comes from the event loop).
class KdeKeyboardLayout : public QObject
{
    Q_OBJECT
public:
    explicit KdeKeyboardLayout(QObject* parent = nullptr);

    // The active layout's index in the keymap; 0 until KWin has answered.
    std::uint32_t current() const { return m_current; }
    // KWin has told us the active layout at least once.
    bool isKnown() const { return m_known; }

signals:
    void changed();

private slots:
    void onLayoutChanged(uint index);

private:
    void ask();

    std::uint32_t m_current = 0;
    bool m_known = false;
};
