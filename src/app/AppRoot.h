// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "AppDelegate.h"
#include "DesktopSession.h"
#include "SingleInstance.h"

#include <QObject>
#include <cstdint>
#include <functional>

#include <memory>
#include <vector>

class ControlServer;
class HotKeyCenter;
class KeyloomApp;
class LoginItem;
class PickerController;
class Preferences;
class SnippetStore;
class TypingController;

// The composition root: owns every long-lived object of the application and hands each its
// dependencies through its constructor, in this order: the single-instance lock (already
// claimed), the desktop session, preferences, snippet store, typing settings source, the
// session's typing environment, typing controller, hot-key center over the session's backend,
// picker controller over the session's window activation, the windows, and the control server
// that answers the command line. Quitting (every QCoreApplication::quit(), the command line's
// `quit`) first undoes a delivery under way and winds the session down while the event loop
// runs, then ends the loop. At destruction the control server goes first, the session winds down
// if quitting has not, and the rest goes in reverse order, the lock last, before the application
// object. Holds the table of what each global chord does. Main thread only.
class AppRoot
{
public:
    // `instance` (may be null: tests) has claimed the lock; the control server listens on its
    // socket. `exit` ends the event loop once quitting has wound everything down
    // (QCoreApplication::exit when empty).
    AppRoot(std::unique_ptr<Preferences> defaults, std::unique_ptr<DesktopSession> session,
            std::shared_ptr<LoginItem> loginItem, std::unique_ptr<SingleInstance> instance = {},
            std::function<void()> exit = {});
    ~AppRoot();
    AppRoot(const AppRoot&) = delete;
    AppRoot& operator=(const AppRoot&) = delete;

    struct ChordBinding
    {
        std::uint32_t keyCode;
        std::uint32_t modifiers;
        std::function<void()> action;
    };
    // Control+Alt+Space toggles the picker; Control+Alt+1…9 type the snippets at positions 0…8.
    std::vector<ChordBinding> chordTable();
    // Registers the chord table in its order (ids 1…10).
    void registerDefaultHotKeys();
    // Delivers a copy of the snippet standing at `position` in the store now; nothing when the
    // position has no snippet.
    void typeSnippet(int position);
    // Closes the open picker, else shows it.
    void togglePicker();

    // The launch work over this graph, for AppDelegate::applicationDidFinishLaunching.
    AppDelegate::Launch launch();

    // Ends the application from the event loop: undoes a delivery under way, winds the session
    // down (the loop keeps running while a service takes the release of the hot keys, at most
    // windDownLimitMs), then calls `exit`. Later calls change nothing.
    void quit();
    static constexpr int windDownLimitMs = 2000;

    Preferences& defaults() const { return *m_defaults; }
    SnippetStore& store() const { return *m_store; }
    TypingController& typing() const { return *m_typing; }
    HotKeyCenter& hotKeys() const { return *m_hotKeys; }
    PickerController& picker() const { return *m_picker; }
    KeyloomApp& app() const { return *m_app; }
    ControlServer& control() const { return *m_control; }
    DesktopSession& session() const { return *m_session; }

private:
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<DesktopSession> m_session;
    std::unique_ptr<Preferences> m_defaults;
    std::unique_ptr<SnippetStore> m_store;
    std::unique_ptr<TypingController> m_typing;
    std::unique_ptr<HotKeyCenter> m_hotKeys;
    std::unique_ptr<PickerController> m_picker;
    std::unique_ptr<KeyloomApp> m_app;
    std::unique_ptr<ControlServer> m_control;
    std::function<void()> m_exit;
    // Watches the application's Quit event; the context of quitting's steps.
    std::unique_ptr<QObject> m_quitWatch;
    bool m_quitting = false;
    bool m_woundDown = false;
};
