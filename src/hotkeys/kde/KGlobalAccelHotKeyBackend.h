// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "hotkeys/HotKeyBackend.h"
#include "typing/MainLoopTask.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// Hot keys as KDE global shortcuts: each chord becomes an action of the component "keyloom" in
// the kglobalaccel service (org.kde.kglobalaccel on the session bus), so it shows, and can be
// changed, in System Settings → Shortcuts. A shortcut the user has changed there stays as the
// user set it; a chord another program holds is refused. Presses come back as the service's
// globalShortcutPressed signal. At the end the actions are marked inactive, not forgotten.
// Main thread. The registration never blocks it: chords are registered one after another from
// the event loop, each answered once the service has replied.
class KGlobalAccelHotKeyBackend : public QObject, public HotKeyBackend
{
    Q_OBJECT
public:
    static constexpr const char* component = "keyloom";

    // Over `bus`, the session bus in the app. `unavailableStatus` is the status where the bus
    // turns out to have no kglobalaccel service (every chord is then refused).
    explicit KGlobalAccelHotKeyBackend(QDBusConnection bus, QString unavailableStatus = {});
    // Marks what is still active inactive (deactivate).
    ~KGlobalAccelHotKeyBackend() override;

    void installHandler(PressHandler handler) override;
    void grab(uint32_t id, const Chord& chord, Answer answer) override;
    QString status() const override;

    // The action's name in the service ("type-1", "pick"; empty for another key) and the chord's
    // Qt key code (Ctrl+Alt+1 as Qt::CTRL | Qt::ALT | Qt::Key_1).
    static QString actionName(const Chord& chord);
    static int qtKey(const Chord& chord);

    // Marks every action inactive (the user's shortcuts stay in the service) and registers no
    // more; the calls go out together. `done` runs once the service has taken them (the last
    // reply covers them all) or releaseWaitMs have passed, from the event loop; at once when
    // nothing was active. For the end of the application, while its event loop still runs.
    void release(std::function<void()> done);
    // The same for after the event loop: waits for the service, at most releaseWaitMs, so the
    // calls are not lost with the connection.
    void deactivate();
    static constexpr int releaseWaitMs = 500;

    // Whether the keys of a hot key may still be down: from its press until a moment after the
    // service reports its release (the user lets go of the modifiers just after the key).
    // Keystrokes sent meanwhile would combine with them.
    bool keysMayBeHeld() const;
    static constexpr int releaseSettleMs = 150;
    // Gives up on a release that never comes (the service missed it).
    static constexpr int heldLimitMs = 3000;

private slots:
    void onPressed(const QString& componentName, const QString& actionName, qlonglong timestamp);
    void onReleased(const QString& componentName, const QString& actionName, qlonglong timestamp);

private:
    struct Request
    {
        uint32_t id;
        QString name;
        int key;
        Answer answer;
    };

    QStringList actionId(const QString& name) const;
    // Waits for the service's reply to one call, into `reply`.
    MainLoopTask::Wait call(const QString& method, const QVariantList& arguments,
                            QDBusMessage& reply);
    MainLoopTask registerQueued();
    MainLoopTask registerAction(const Request& request, bool& granted);
    // A refusal: `error` is the service's error reply, or invalid when it gave no key.
    void refuse(const QString& name, const QDBusMessage& error);
    void connectSignals(const QDBusMessage& componentReply);
    // Sends setInactive for every action; the last call, if any.
    std::optional<QDBusPendingCall> sendReleases();

    QDBusConnection m_bus;
    QString m_unavailableStatus;
    std::deque<Request> m_queue;
    bool m_registering = false;
    bool m_unavailable = false;
    bool m_released = false;
    PressHandler m_handler;
    std::map<QString, uint32_t> m_ids; // action name -> hot key id
    QStringList m_refused;
    bool m_connected = false;
    bool m_held = false;
    QElapsedTimer m_since; // since the last press or release
    // Parent of the calls still out.
    std::unique_ptr<QObject> m_calls;
};
