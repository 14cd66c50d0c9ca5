// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "typing/portal/RemoteDesktopSession.h"

#include <QDBusConnection>

// A session on mutter's own RemoteDesktop D-Bus API (org.gnome.Mutter.RemoteDesktop), the one
// the RemoteDesktop portal runs on. It asks nobody: mutter serves any client of its session bus.
// The tests' own hands on the keyboard: it answers the portal's dialog, holds the user's keys
// and probes what mutter does with keysyms.
class MutterRemoteDesktop : public RemoteDesktopSession
{
    Q_OBJECT
public:
    explicit MutterRemoteDesktop(QDBusConnection bus, QObject* parent = nullptr);
    ~MutterRemoteDesktop() override;

    void start() override;
    void stop() override;

protected:
    void sendKeysym(KeyEvent event, Acknowledged done) override;
    bool sendKeysymNow(KeyEvent event, std::chrono::milliseconds timeout) override;
    void keysLost(const QString& error) override;

private slots:
    void onClosed();

private:
    QDBusMessage keysymCall(KeyEvent event) const;

    QDBusConnection m_bus;
    QString m_session;
    unsigned m_generation = 0;
};
