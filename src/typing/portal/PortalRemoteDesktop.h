// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "RemoteDesktopSession.h"

#include <QDBusConnection>
#include <QVariantMap>

#include <functional>

// The RemoteDesktop portal (org.freedesktop.portal.RemoteDesktop): CreateSession, SelectDevices
// (keyboard only; persist_mode 2 with the restore token of the last granted session, so the
// user is asked once), RequestClipboard where the portal offers its Clipboard interface, Start,
// then NotifyKeyboardKeysym. The token of each granted session is handed to `saveToken`. Every
// call is asynchronous, except the releases stop() sends before the session ends; the first one
// waits for the program's registration with the portal (PortalRequest::registerApplication).
class PortalRemoteDesktop : public RemoteDesktopSession
{
    Q_OBJECT
public:
    using LoadToken = std::function<QString()>;
    using SaveToken = std::function<void(const QString&)>;

    explicit PortalRemoteDesktop(QDBusConnection bus, LoadToken loadToken = {},
                                 SaveToken saveToken = {}, QObject* parent = nullptr);
    ~PortalRemoteDesktop() override;

    // Where the restore token lives; read at each start.
    void setTokenStore(LoadToken loadToken, SaveToken saveToken);

    void start() override;
    void stop() override;

    // The session handle while there is one.
    QString sessionHandle() const { return m_session; }
    const QDBusConnection& bus() const { return m_bus; }
    // The started session may own the clipboard (the portal granted RequestClipboard).
    bool clipboardEnabled() const { return isStarted() && m_clipboardEnabled; }

    static constexpr uint keyboardDevice = 1;
    static constexpr uint persistUntilRevoked = 2;

private slots:
    void onSessionClosed(const QVariantMap& details);

protected:
    void sendKeysym(KeyEvent event, Acknowledged done) override;
    bool sendKeysymNow(KeyEvent event, std::chrono::milliseconds timeout) override;
    void keysLost(const QString& error) override;

private:
    QDBusMessage keysymCall(KeyEvent event) const;
    void askVersion();
    void askClipboard(uint version);
    void createSession(uint version);
    void selectDevices(uint version);
    void requestClipboard();
    void startSession();
    // Handles a request's answer that is not a grant; false when there was none to handle.
    bool endsHere(uint code, const QVariantMap& results, const char* step);
    void closeSession();
    void watchSession(bool watch);

    QDBusConnection m_bus;
    LoadToken m_loadToken;
    SaveToken m_saveToken;
    QString m_session;
    bool m_clipboardOffered = false;
    bool m_clipboardEnabled = false;
    // Answers to an earlier start are ignored.
    unsigned m_generation = 0;
};
