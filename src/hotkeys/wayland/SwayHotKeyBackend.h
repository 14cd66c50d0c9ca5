// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "SwayIpc.h"
#include "hotkeys/HotKeyBackend.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Hot keys under sway, which offers no global-shortcut service to applications: each chord
// becomes a sway binding, added at run time over sway's IPC, that runs a keyloom command
// (`bindsym --no-repeat Ctrl+Mod1+1 exec '/usr/bin/keyloom' deliver 1`), so presses reach the
// running app through its command line, never through this backend's handler. A chord that the
// user's sway configuration already binds is refused, not taken over. The bindings are removed
// when the application quits (or this backend goes). Main thread only.
class SwayHotKeyBackend : public QObject, public HotKeyBackend
{
    Q_OBJECT
public:
    // The keyloom arguments a chord runs ("deliver 1", "pick"), empty for none.
    using CommandFor = std::function<QString(const Chord& chord)>;

    // nullptr when not running under sway.
    static std::unique_ptr<SwayHotKeyBackend> create(CommandFor commandFor, QString program = {});
    ~SwayHotKeyBackend() override;

    void installHandler(PressHandler handler) override;
    // Answers at once (sway's IPC answers a command on the spot).
    void grab(uint32_t id, const Chord& chord, Answer answer) override;

    QString status() const override;

    // Removes every binding this backend added.
    void removeBindings();
    const QStringList& boundChords() const { return m_bound; }

    // sway's spelling of a chord ("Ctrl+Mod1+1"); empty for a key it does not know.
    static QString chordName(const Chord& chord);
    // Chords that `config` binds with bindsym, normalised as chordName writes them.
    static QStringList boundInConfig(const QString& config);

private:
    SwayHotKeyBackend(std::unique_ptr<SwayIpc> ipc, CommandFor commandFor, QString program);
    bool bind(const Chord& chord);

    std::unique_ptr<SwayIpc> m_ipc;
    CommandFor m_commandFor;
    QString m_program;
    QStringList m_userChords;
    QStringList m_bound;
    QStringList m_refused;
};

// Where the compositor offers applications no hot keys (Hyprland, river, labwc, …): refuses
// every chord and tells the user which compositor bindings run the same commands.
class CompositorBindingsHotKeyBackend : public HotKeyBackend
{
public:
    void installHandler(PressHandler) override {}
    void grab(uint32_t, const Chord&, Answer answer) override { answer(false); }
    QString status() const override;
};
