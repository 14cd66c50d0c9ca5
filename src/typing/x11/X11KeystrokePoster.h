// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "CapsLockGuard.h"
#include "KeymapSolver.h"
#include "SpareKeyAllocator.h"
#include "typing/Keystroke.h"

#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class FocusedClientSync;
class KeyboardRecord;
class PacedSleep;
class X11Connection;
struct _XkbDesc;

// Posts keystrokes to the focused window through XTEST.
//
// A character is typed code point by code point as keysyms: found on the active layout group
// (KeymapSolver), a keysym is pressed on its keycode with just the modifier keys its level needs;
// missing there, it goes to a spare keycode (SpareKeyAllocator), bound ahead of need in large
// batches. Where no spare keycode can be bound (the keymap has none free, or the server refuses
// the change), canType() answers false for characters off the layout and the delivery pastes
// them. The focused client must have taken a keymap change before a newly bound key is
// pressed, and must have handled every press of a key before that key is rebound: where it
// answers pings we know it (FocusedClientSync), elsewhere measured delays stand in. A keystroke
// that may not go out yet waits in a queue, and the pacing waits with it. The keymap is put back
// about a second after the last delivery, at the next delivery and at exit. Caps Lock is released
// for a delivery and locked again afterwards (CapsLockGuard). Keys the user holds are never
// released. Main thread only.
class X11KeystrokePoster : public KeystrokePosting
{
public:
    X11KeystrokePoster(std::shared_ptr<X11Connection> connection,
                       std::shared_ptr<PacedSleep> pacing = nullptr);
    ~X11KeystrokePoster() override;

    PostFailure post(const Keystroke& keystroke) override;
    PostFailure beginTyping(const QString& text) override;
    void endTyping() override;
    // False for a character off the layout when no spare key can carry it: the keymap has no
    // free keycode, or the server refused to bind one in this delivery.
    bool canType(const QString& character) override;

    // Puts back every keycode bound for deliveries (also runs on its own after a quiet second).
    void restoreKeymap();
    // At quit: puts every binding back at once, without waiting for the receiver to take the
    // presses still in flight (a keymap left changed is worse than a late character).
    void restoreKeymapNow();
    // Locks Caps Lock again at once if a delivery released it (quit, SIGTERM).
    void restoreCapsLockNow() { m_capsLock.restoreNow(); }
    // Spare keycodes holding a binding of ours now (for tests and diagnostics).
    std::size_t boundKeycodeCount() const;
    // True when this run found the keyboard left changed by one that was killed, and put it back.
    bool repairedLeftOver() const override { return m_repaired; }
    void windDown() override { restoreKeymapNow(); }
    // Keymap changes made so far (for the pacing benchmark).
    std::size_t keymapChangeCount() const { return m_changeCount; }

    static constexpr int restoreDelayMs = 1000;
    // Without answers from the client: wait this long after a change before pressing a key it
    // bound (Xlib programs such as xterm read the change in order with the presses; this is a
    // margin for clients that take a new keymap late, as browsers do, unless they answer) ...
    static constexpr std::chrono::milliseconds bindSettle{50};
    // ... and before rebinding a key after its last press (xterm fell more than 200 ms behind
    // while drawing glyphs it had not shown before).
    static constexpr std::chrono::milliseconds rebindQuiet{1000};

private:
    using Clock = std::chrono::steady_clock;
    struct Pristine
    {
        unsigned char ktIndex[4]{};
        unsigned char groupInfo = 0;
        unsigned char width = 0;
    };
    // What the receiver has seen of one spare keycode.
    struct KeyState
    {
        std::uint32_t boundPing = 0;
        Clock::time_point boundAt{};
        bool pressed = false;
        std::uint32_t pressPing = 0;
        Clock::time_point lastPress{};
    };
    struct Press
    {
        KeyChoice choice;
        std::optional<std::uint32_t> spareKeysym;
    };

    bool ready() const;
    bool loadKeymap();
    unsigned readState();
    bool mayRebind(unsigned keycode) const;
    bool pressable(unsigned keycode) const;
    // Sends the bindings of `keycodes` in one keymap change; false when the server refused it.
    bool applyBindings(const std::vector<unsigned>& keycodes);
    bool changeKeySyms(unsigned first, unsigned last);
    void repairLeftOver();
    // Plans new bindings with `plan` and applies them; a refused change leaves the allocator as
    // it was and stops binding for the rest of the delivery.
    void bind(const std::function<std::vector<unsigned>(SpareKeyAllocator&)>& plan);
    bool mayBind() const { return m_spare.capacity() > 0 && !m_bindRefused; }
    std::vector<SpareKeyAllocator::KeySym>
    upcoming(std::vector<SpareKeyAllocator::KeySym> first) const;
    std::optional<KeyChoice> choiceForSlot(const SpareKeyAllocator::Slot& slot) const;
    enum class Sent { sent, wait, lost };
    // Sends the keystroke if every key it needs may be pressed now; `wait` when it must wait,
    // `lost` when it never can be (m_lostKeystroke says why).
    Sent trySend(const Keystroke& keystroke);
    std::vector<std::uint32_t> keysymsFor(char32_t codePoint) const;
    void markPressed(const std::vector<unsigned>& spareKeys);
    void pressChoice(const KeyChoice& choice, unsigned extraModifiers, unsigned held);
    void flush();
    void prefetch();
    std::optional<QString> unreachable(const Keystroke& keystroke);
    // Why `character` cannot be typed (it is off the layout and no key can carry it).
    QString offLayout(const QString& character) const;

    std::shared_ptr<X11Connection> m_x11;
    std::shared_ptr<PacedSleep> m_pacing;
    std::unique_ptr<FocusedClientSync> m_sync;
    std::unique_ptr<KeyboardRecord> m_record; // before m_capsLock: its lock writes to it
    CapsLockGuard m_capsLock;
    _XkbDesc* m_xkb = nullptr;
    std::optional<KeymapSolver> m_solver;
    SpareKeyAllocator m_spare;
    int m_levelType = -1; // key type for spare keys with m_spare.levels() levels
    std::unordered_map<unsigned, Pristine> m_pristine;
    std::unordered_map<unsigned, KeyState> m_keyState;
    std::unordered_map<unsigned, unsigned> m_modifierKey; // real modifier bit -> keycode
    std::size_t m_changeCount = 0;
    bool m_repaired = false;
    bool m_bindRefused = false;  // the server refused a binding in this delivery
    PostFailure m_lostKeystroke; // a queued keystroke that could not be sent after all

    // The delivery under way: its code points in order, and the keysyms among them that the
    // keymap lacks, so bindings can be made ahead of need.
    bool m_typing = false;
    int m_depth = 0; // a replaced delivery may end after its successor began
    std::vector<char32_t> m_codePoints;
    std::vector<std::uint8_t> m_missing; // keysyms each code point needs on spare keys
    std::vector<SpareKeyAllocator::KeySym> m_upcoming;
    std::size_t m_cursor = 0;
    std::size_t m_upcomingCursor = 0;
    std::deque<Keystroke> m_queue;

    QTimer m_restoreTimer;
    QTimer m_retryTimer;
};
