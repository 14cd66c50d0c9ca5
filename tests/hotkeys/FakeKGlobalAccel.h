// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <memory>

// kglobalaccel as far as Keyloom uses it (doRegister, setShortcut, getComponent, setInactive,
// and a component's globalShortcutPressed / globalShortcutReleased), on a thread of its own: a
// client that waits on it is still answered, as by the real service in its own process. The
// test decides which keys another program holds and may hold every reply back; what the client
// sent is recorded. Methods are safe to call from the test's thread.
class FakeKGlobalAccel
{
public:
    // Serves on the bus at `address` once constructed.
    explicit FakeKGlobalAccel(const QString& address);
    ~FakeKGlobalAccel();

    // setShortcut answers no key for these Qt key codes, as when another program holds them.
    void takeKey(int qtKey);
    // Replies wait from now on: answerHeld() sends those held so far and goes on holding,
    // releaseReplies() sends them and stops holding.
    void holdReplies();
    void answerHeld();
    void releaseReplies();

    // "doRegister pick", "setShortcut pick 201326624 present", "setInactive pick", … in order.
    QStringList calls() const;
    // Presses and lets go of the action's shortcut, as KWin reports it.
    void press(const QString& action);
    void release(const QString& action);

private:
    class Service;
    QThread m_thread;
    Service* m_service = nullptr;
};
