// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "DesktopSession.h"

#include <QMetaObject>

#include <memory>

class EscapeStopper;
class KeystrokePosting;
class X11HotKeyBackend;

// An X11 session (or Qt on XWayland): XTest keystrokes, the CLIPBOARD selection, key grabs on
// Qt's connection, the EWMH active window. Escape stops a delivery while one runs; the user's
// paste chords come from the preferences. Needs Qt on xcb.
class X11Session final : public DesktopSession
{
public:
    X11Session();
    ~X11Session() override;

    TypingEnvironment typingEnvironment(std::function<TypingSettings()> settings) override;
    std::shared_ptr<HotKeyBackend> hotKeyBackend() override;
    std::shared_ptr<WindowActivation> windowActivation() override;
    void attach(TypingController& typing, Preferences& defaults) override;
    std::optional<QString> startNotice() override;
    void windDownNow() override;

    // The key grabs, once hotKeyBackend() made them (tests watch their re-grabs).
    X11HotKeyBackend* hotKeys() const { return m_hotKeys.get(); }

private:
    std::shared_ptr<KeystrokePosting> m_poster;
    std::shared_ptr<X11HotKeyBackend> m_hotKeys;
    std::unique_ptr<EscapeStopper> m_escape;
    QMetaObject::Connection m_typingWatch;
    Preferences* m_defaults = nullptr;
};
