// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "DesktopSession.h"

#include <QDBusConnection>
#include <QMetaObject>

#include <memory>

class PortalClipboard;
class PortalHotKeyBackend;
class PortalRemoteDesktop;
class WaylandConnection;

// GNOME: keysyms through the RemoteDesktop portal (consent asked at launch after the hot keys,
// never in a test launch, then kept with the restore token in the preferences), the clipboard
// through the Clipboard portal on that session where GNOME offers it, hot keys through the
// GlobalShortcuts portal when the desktop offers it. Access problems are shown: while consent is
// pending, when it is refused, when the session ends.
class GnomeSession final : public DesktopSession
{
public:
    explicit GnomeSession(std::shared_ptr<WaylandConnection> connection);
    ~GnomeSession() override;

    TypingEnvironment typingEnvironment(std::function<TypingSettings()> settings) override;
    std::shared_ptr<HotKeyBackend> hotKeyBackend() override;
    std::shared_ptr<WindowActivation> windowActivation() override { return nullptr; }
    void attach(TypingController& typing, Preferences& defaults) override;
    void windDownNow() override;

private:
    std::shared_ptr<WaylandConnection> m_connection;
    std::function<void(const QString&)> m_notice;
    QDBusConnection m_portalBus;
    std::shared_ptr<PortalRemoteDesktop> m_remote;
    std::shared_ptr<PortalClipboard> m_clipboard;
    // Made first: the typing environment asks it whether a hot key is still held, and waits for
    // its consent dialog before asking for its own.
    std::shared_ptr<PortalHotKeyBackend> m_hotKeys;
    QMetaObject::Connection m_problems;
};
