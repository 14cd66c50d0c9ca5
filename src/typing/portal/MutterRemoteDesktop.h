// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "RemoteDesktopSession.h"

#include <QDBusConnection>

// A session on mutter's own RemoteDesktop D-Bus API (org.gnome.Mutter.RemoteDesktop), the one
// the RemoteDesktop portal runs on. It asks nobody: mutter serves any client of its session bus.
// Used where a test drives a headless mutter; keys go the same way as through the portal.
class MutterRemoteDesktop : public RemoteDesktopSession
{
    Q_OBJECT
public:
    explicit MutterRemoteDesktop(QDBusConnection bus, QObject* parent = nullptr);
    ~MutterRemoteDesktop() override;

    void start() override;
    void stop() override;
    void notifyKeysym(std::uint32_t keysym, bool pressed) override;

private slots:
    void onClosed();

private:
    QDBusConnection m_bus;
    QString m_session;
    unsigned m_generation = 0;
};
