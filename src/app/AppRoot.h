// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "AppDelegate.h"
#include "typing/TypingEnvironment.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class HotKeyBackend;
class HotKeyCenter;
class KeyloomApp;
class LoginItem;
class PickerController;
class Preferences;
class SnippetStore;
class TypingController;
class WindowActivation;

// The platform side of the session, chosen once by main(): the X11 pieces on an X display, null
// ones otherwise, fakes in tests. Each is made once, by the root, in its order.
struct PlatformBackends
{
    // The live typing environment around the settings source (read at each delivery's start).
    std::function<TypingEnvironment(std::function<TypingSettings()> settings)> typingEnvironment;
    // Null: every chord is refused.
    std::function<std::shared_ptr<HotKeyBackend>()> hotKeyBackend;
    // Null: no window is known, none is brought back.
    std::function<std::shared_ptr<WindowActivation>()> windowActivation;
    // Runs first when the root is torn down (puts the keyboard back even mid-delivery).
    std::function<void()> windDown;
    // Optional: what guards deliveries from the user's side (Escape stops one; the user's paste
    // chords), made once the typing controller exists and kept until the root winds down.
    std::function<std::shared_ptr<void>(TypingController&, Preferences&)> deliveryGuards;
    // Optional: something the user should hear once the app is up (the keyboard a killed run
    // left changed has been put back), asked once the typing environment exists.
    std::function<std::optional<QString>()> startNotice;
};

// The composition root: owns every long-lived object of the application and hands each its
// dependencies through its constructor, in this order: preferences, snippet store, typing
// settings source, live typing environment, typing controller, hot-key center over its
// backend, picker controller over the window activation, the windows. Destroyed in reverse
// order, before the application object. Holds the table of what each global chord does.
// Main thread only.
class AppRoot
{
public:
    AppRoot(std::unique_ptr<Preferences> defaults, PlatformBackends backends,
            std::shared_ptr<LoginItem> loginItem);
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

    Preferences& defaults() const { return *m_defaults; }
    SnippetStore& store() const { return *m_store; }
    TypingController& typing() const { return *m_typing; }
    HotKeyCenter& hotKeys() const { return *m_hotKeys; }
    PickerController& picker() const { return *m_picker; }
    KeyloomApp& app() const { return *m_app; }

private:
    PlatformBackends m_backends;
    std::unique_ptr<Preferences> m_defaults;
    std::unique_ptr<SnippetStore> m_store;
    std::unique_ptr<TypingController> m_typing;
    std::shared_ptr<void> m_deliveryGuards;
    std::unique_ptr<HotKeyCenter> m_hotKeys;
    std::unique_ptr<PickerController> m_picker;
    std::unique_ptr<KeyloomApp> m_app;
};
