// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>

// Escape, pressed by the user while a delivery runs, stops it: the key is grabbed on the root
// window only while active, so Escape reaches applications as usual the rest of the time.
// Needs Qt on xcb (the presses arrive on Qt's connection). Main thread only.
class EscapeStopper : public QAbstractNativeEventFilter
{
public:
    explicit EscapeStopper(std::function<void()> onEscape);
    ~EscapeStopper() override;

    void setActive(bool active);
    bool isActive() const { return m_active; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void()> m_onEscape;
    bool m_active = false;
    unsigned m_keycode = 0;
};
