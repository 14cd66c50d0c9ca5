// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "CapsLockGuard.h"
#include "ReceiverCatchUp.h"
#include "X11KeyPresser.h"
#include "X11Keymap.h"
#include "X11KeymapEditor.h"
#include "typing/Keystroke.h"
#include "typing/core/Lookahead.h"
#include "typing/core/SpareKeyAllocator.h"

#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KeyboardRecord;
class PacedSleep;
class X11Connection;

// Posts keystrokes to the focused window through XTEST.
//
// A character is typed code point by code point as keysyms: found on the active layout group
// (X11Keymap's layout index), a keysym is pressed on its keycode with just the modifier keys its
// level needs (X11KeyPresser); missing there, it goes to a spare keycode (SpareKeyAllocator),
// bound ahead of need in large batches (Lookahead, X11KeymapEditor). Where no spare keycode can
// be bound (the keymap has none free, or the server refuses the change), canType() answers false
// for characters off the layout and the delivery pastes them. The focused client must have taken
// a keymap change before a newly bound key is pressed, and must have handled every press of a key
// before that key is rebound (ReceiverCatchUp). A keystroke that may not go out yet waits in a
// queue, and the pacing waits with it. The keymap is put back about a second after the last
// delivery, at the next delivery and at exit. Caps Lock is released for a delivery and locked
// again afterwards (CapsLockGuard). Keys the user holds are never released. Main thread only.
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
    std::size_t boundKeycodeCount() const { return m_spare.boundCount(); }
    // True when this run found the keyboard left changed by one that was killed, and put it back.
    bool repairedLeftOver() const override { return m_repaired; }
    void windDown() override { restoreKeymapNow(); }
    // Keymap changes made so far (for the pacing benchmark).
    std::size_t keymapChangeCount() const { return m_editor.changeCount(); }

    static constexpr int restoreDelayMs = 1000;

private:
    struct Press
    {
        LayoutIndex::Place place;
        std::optional<std::uint32_t> spareKeysym;
    };
    enum class Sent { sent, wait, lost };

    bool ready() const;
    // Reads the keymap anew; spare bindings survive when the keymap still holds them.
    bool loadKeymap();
    void repairLeftOver();
    // Plans new bindings with `plan` and applies them in one change; a refused change leaves
    // the allocator as it was and stops binding for the rest of the delivery.
    void bind(const std::function<std::vector<unsigned>(SpareKeyAllocator&)>& plan);
    bool mayBind() const { return m_spare.capacity() > 0 && !m_bindRefused; }
    // Sends the keystroke if every key it needs may be pressed now; `wait` when it must wait,
    // `lost` when it never can be (m_lostKeystroke says why).
    Sent trySend(const Keystroke& keystroke);
    Sent trySendKey(const Keystroke& keystroke, unsigned held);
    std::vector<std::uint32_t> keysymsFor(char32_t codePoint) const;
    void flush();
    void prefetch();
    std::optional<QString> unreachable(const Keystroke& keystroke);
    // Why `character` cannot be typed (it is off the layout and no key can carry it).
    QString offLayout(const QString& character) const;

    std::shared_ptr<X11Connection> m_x11;
    std::shared_ptr<PacedSleep> m_pacing;
    ReceiverCatchUp m_catchUp;
    std::unique_ptr<KeyboardRecord> m_record; // before m_capsLock: its lock writes to it
    CapsLockGuard m_capsLock;
    X11Keymap m_keymap;
    X11KeymapEditor m_editor;
    X11KeyPresser m_presser;
    SpareKeyAllocator m_spare;
    bool m_repaired = false;
    bool m_bindRefused = false;  // the server refused a binding in this delivery
    PostFailure m_lostKeystroke; // a queued keystroke that could not be sent after all

    // The delivery under way and the keysyms it lacks, so bindings are made ahead of need.
    bool m_typing = false;
    int m_depth = 0; // a replaced delivery may end after its successor began
    Lookahead m_lookahead;
    std::deque<Keystroke> m_queue;

    QTimer m_restoreTimer;
    QTimer m_retryTimer;
};
