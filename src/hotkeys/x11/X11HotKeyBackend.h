// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "hotkeys/HotKeyBackend.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

#include <xcb/xcb.h>

// Global hot keys on X11: each chord is a passive key grab on the root window, taken once for
// every Caps Lock / Num Lock combination so it works with either on. Presses arrive on Qt's own
// xcb connection and are reported on the main thread from the event loop, after Qt has seen
// them (it stamps the picker with the press's time).
class X11HotKeyBackend final : public QObject,
                               public HotKeyBackend,
                               public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // Over Qt's X connection; nullptr when the application does not run on X11.
    static std::shared_ptr<X11HotKeyBackend> create();

    X11HotKeyBackend(xcb_connection_t* connection, xcb_window_t root);
    ~X11HotKeyBackend() override;

    void installHandler(PressHandler handler) override;
    // Answers at once: the server says at once whether the grab is ours.
    void grab(uint32_t id, const Chord& chord, Answer answer) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // How many chords were grabbed again after the keyboard mapping moved their keys.
    int regrabCount() const { return m_regrabCount; }

    // The X modifier mask of a chord's modifiers (Super is Mod4).
    static uint16_t xModifiers(const Chord& chord);

private:
    struct Binding
    {
        uint32_t id;
        uint32_t keysym;
        uint16_t modifiers;
        xcb_keycode_t keycode; // 0 while the chord is not grabbed
        bool held = false;     // pressed, and not released for good
        bool released = false; // released since the last press (maybe to repeat)
        xcb_timestamp_t lastPress = 0;
        xcb_timestamp_t lastRelease = 0;
    };

    bool grabNow(uint32_t id, const Chord& chord);
    void loadKeyboard();
    xcb_keycode_t keycodeFor(uint32_t keysym) const;
    bool grabVariants(xcb_keycode_t keycode, uint16_t modifiers);
    void ungrabVariants(xcb_keycode_t keycode, uint16_t modifiers);
    std::vector<uint16_t> lockVariants() const;
    void regrabIfMoved();

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    PressHandler m_handler;
    std::vector<Binding> m_bindings;
    // Keyboard mapping: keysymsPerKeycode symbols for each keycode from m_minKeycode on.
    std::vector<uint32_t> m_keysyms;
    int m_keysymsPerKeycode = 0;
    xcb_keycode_t m_minKeycode = 8;
    uint16_t m_numLockMask = 0;
    uint8_t m_xkbEventBase = 0;
    QTimer m_regrabTimer;
    int m_regrabCount = 0;
};
