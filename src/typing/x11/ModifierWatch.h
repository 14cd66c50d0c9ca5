// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>
#include <map>

class X11Connection;

// Follows the modifier keys held on the core keyboard through the XKB state events Qt's X
// connection receives, and tells its listeners at each change, so a wait for the user to let go
// of a key wakes at the release instead of polling. Hears nothing when the application does not
// run on xcb (`following()` is then false). Main thread only.
class ModifierWatch final : public QAbstractNativeEventFilter
{
public:
    explicit ModifierWatch(const X11Connection& connection);
    ~ModifierWatch() override;
    ModifierWatch(const ModifierWatch&) = delete;
    ModifierWatch& operator=(const ModifierWatch&) = delete;

    // Whether state events reach us at all.
    bool following() const { return m_eventBase >= 0; }
    // Shift, Control, Mod1 and Mod4 held or latched, as the last state event reported.
    unsigned held() const { return m_held; }
    // Each listener runs after every change of held(); returns a token for unlisten.
    int listen(std::function<void()> listener);
    void unlisten(int token);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    int m_eventBase = -1;
    unsigned m_held = 0;
    int m_lastToken = 0;
    std::map<int, std::function<void()>> m_listeners;
};
