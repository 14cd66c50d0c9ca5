// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "SeatKeymap.h"
#include "typing/Keystroke.h"
#include "typing/core/Lookahead.h"
#include "typing/core/QuietKeys.h"
#include "typing/core/SpareKeyAllocator.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PacedSleep;
class WaylandConnection;
struct zwp_virtual_keyboard_v1;

// Posts keystrokes to the focused window through a virtual keyboard of our own
// (zwp_virtual_keyboard_v1), which types whatever keymap it uploads.
//
// The uploaded keymap is the user's own (as the seat's keyboard reports it) with the symbols a
// delivery lacks on its free keycodes, so the target window's shortcuts keep their keys. More
// missing symbols than free room are swapped in batches, a keycode only after it has been quiet
// for a while (clients running under XWayland read the keymap late). The user's keymap goes back
// a second after the last delivery and when the poster goes (its owner destroys it before the
// connection closes). Every key is released at once and the modifiers
// are cleared after each keystroke, so nothing is left pressed. Main thread only.
class VirtualKeyboardPoster : public KeystrokePosting
{
public:
    VirtualKeyboardPoster(std::shared_ptr<WaylandConnection> connection,
                          std::shared_ptr<PacedSleep> pacing);
    ~VirtualKeyboardPoster() override;

    PostFailure post(const Keystroke& keystroke) override;
    PostFailure beginTyping(const QString& text) override;
    // Off the layout only while a free keycode can be bound to it; otherwise it is pasted.
    bool canType(const QString& character) override;
    void endTyping() override;

    // Why the last keystroke could not be sent; nullopt when it was.
    const std::optional<QString>& lastFailure() const { return m_lastFailure; }
    // Keystroke with its failure, for the posting contract where post reports it.
    std::optional<QString> send(const Keystroke& keystroke);

    // Runs right after the paste chord (Ctrl+V) has been sent.
    void setPasteChordObserver(std::function<void()> observer)
    {
        m_onPasteChord = std::move(observer);
    }

    // Puts the user's keymap back on our keyboard now.
    void restoreKeymap();
    void windDown() override { restoreKeymap(); }
    // Free keycodes holding a symbol of ours now.
    std::size_t boundKeycodeCount() const;
    // Keymaps uploaded so far (for the pacing benchmark): each makes every client read it anew.
    std::size_t keymapChangeCount() const { return m_uploadCount; }

    // A new keymap needs this long before its first key: without a keyboard on the seat, the
    // compositor drops the first keys of a fresh one.
    static constexpr std::chrono::milliseconds uploadSettle{100};
    static constexpr int restoreDelayMs = 1000;

private:
    struct KeyAction
    {
        std::uint32_t keycode = 0;
        std::uint32_t modifiers = 0;
        std::uint32_t layout = 0;
    };

    std::optional<QString> ready();
    bool loadKeymap();
    bool upload(const QByteArray& text);
    bool uploadBindings();
    std::optional<KeyAction> actionFor(char32_t codePoint, SeatKeymap::KeySym keysym);
    void bindSpare(SeatKeymap::KeySym keysym);
    void prefetch();
    void press(const KeyAction& action);
    void sendQueued();
    std::optional<QString> flush();

    std::shared_ptr<WaylandConnection> m_connection;
    std::shared_ptr<PacedSleep> m_pacing;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    std::unique_ptr<SeatKeymap> m_keymap;
    QByteArray m_keymapSource;
    QByteArray m_uploaded; // what our keyboard holds now
    std::size_t m_uploadCount = 0;
    QuietKeys m_quiet;
    SpareKeyAllocator m_spare;
    bool m_bindingsRefused = false; // the layout with our keys added did not compile
    std::optional<QString> m_lastFailure;
    std::function<void()> m_onPasteChord;

    // Keys held back until a fresh keymap has settled, sent in order.
    std::deque<KeyAction> m_queue;
    std::chrono::steady_clock::time_point m_notBefore{};
    QTimer m_queueTimer;

    bool m_typing = false;
    int m_depth = 0;
    // Keys must go quiet before they are rebound: bind whenever one of the next 64 is unbound.
    Lookahead m_lookahead{64, 64};
    QTimer m_restoreTimer;
};
