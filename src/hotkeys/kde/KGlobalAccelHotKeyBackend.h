// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "hotkeys/HotKeyBackend.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

// Hot keys as KDE global shortcuts: each chord becomes an action of the component "keyloom" in
// the kglobalaccel service (org.kde.kglobalaccel on the session bus), so it shows, and can be
// changed, in System Settings → Shortcuts. A shortcut the user has changed there stays as the
// user set it; a chord another program holds is refused. Presses come back as the service's
// globalShortcutPressed signal. At quit the actions are marked inactive, not forgotten.
// Main thread; the registration calls wait for the service (a few milliseconds).
class KGlobalAccelHotKeyBackend : public QObject, public HotKeyBackend
{
    Q_OBJECT
public:
    static constexpr const char* component = "keyloom";

    // nullptr when the session bus has no kglobalaccel service.
    static std::unique_ptr<KGlobalAccelHotKeyBackend> create();
    ~KGlobalAccelHotKeyBackend() override;

    void installHandler(PressHandler handler) override;
    bool grab(uint32_t id, const Chord& chord) override;
    QString status() const override;

    // The action's name in the service ("type-1", "pick"; empty for another key) and the chord's
    // Qt key code (Ctrl+Alt+1 as Qt::CTRL | Qt::ALT | Qt::Key_1).
    static QString actionName(const Chord& chord);
    static int qtKey(const Chord& chord);

    // Marks every action inactive (the user's shortcuts stay in the service).
    void deactivate();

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
    KGlobalAccelHotKeyBackend();
    QStringList actionId(const QString& name) const;

    PressHandler m_handler;
    std::map<QString, uint32_t> m_ids; // action name -> hot key id
    QStringList m_refused;
    bool m_connected = false;
    bool m_held = false;
    QElapsedTimer m_since; // since the last press or release
};
