// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "hotkeys/HotKeyBackend.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QObject>
#include <QVariantMap>

#include <map>

// Hot keys through the GlobalShortcuts portal (org.freedesktop.portal.GlobalShortcuts, GNOME 48
// and later, Plasma 6): each grabbed chord becomes a shortcut the desktop binds (it may ask the
// user, who can change the keys in the desktop's settings), and its activations come back as
// presses. The chords are bound together, once, from the event loop after the last grab; grab()
// accepts a chord the portal can name and status() tells how the binding went. Where the desktop
// has no such portal, status() says to bind the command line as a custom shortcut.
// Main thread only.
class PortalHotKeyBackend : public QObject, public HotKeyBackend
{
    Q_OBJECT
public:
    explicit PortalHotKeyBackend(QDBusConnection bus, QObject* parent = nullptr);
    ~PortalHotKeyBackend() override;

    void installHandler(PressHandler handler) override;
    bool grab(uint32_t id, const Chord& chord) override;
    QString status() const override;

    enum class State { binding, bound, refused, unavailable };
    State state() const { return m_state; }

    // The portal's name for a chord ("CTRL+ALT+1"); empty for one it cannot name.
    static QString trigger(const Chord& chord);

    // A shortcut was activated and its Deactivated (the keys going up) has not come yet, or came
    // less than releaseSettleMs ago. Keystrokes sent meanwhile would combine with the keys.
    bool keysMayBeHeld() const;
    static constexpr int releaseSettleMs = 150;
    // Gives up on a release that never comes (a desktop that does not send it).
    static constexpr int heldLimitMs = 3000;

signals:
    void stateChanged();

private slots:
    void onActivated(const QDBusObjectPath& session, const QString& shortcut, qulonglong timestamp,
                     const QVariantMap& options);
    void onDeactivated(const QDBusObjectPath& session, const QString& shortcut,
                       qulonglong timestamp, const QVariantMap& options);

private:
    void bindAll();
    void createSession();
    void setState(State state);

    QDBusConnection m_bus;
    PressHandler m_handler;
    std::map<uint32_t, QString> m_triggers; // id -> trigger
    QString m_session;
    State m_state = State::binding;
    bool m_bindQueued = false;
    bool m_binding = false; // asked for once per run
    bool m_held = false;
    QElapsedTimer m_since; // since the last activation or release
};
