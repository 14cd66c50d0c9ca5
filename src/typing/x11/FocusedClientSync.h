// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class QSocketNotifier;
using Display = struct _XDisplay;

// Tells when the client of the focused window has handled everything sent to it so far.
// ping() sends a _NET_WM_PING to the active window after our own requests; the client answers
// in order with the key and keymap events before it, and the answer reaches us on a connection
// of our own that watches the root window. A client that does not speak the protocol, or stops
// answering, is reported as not answering: the poster then falls back to measured delays.
class FocusedClientSync
{
public:
    using Clock = std::chrono::steady_clock;
    using Serial = std::uint32_t;

    // `main` is the connection keystrokes and keymap changes go through.
    explicit FocusedClientSync(Display* main);
    ~FocusedClientSync();
    FocusedClientSync(const FocusedClientSync&) = delete;
    FocusedClientSync& operator=(const FocusedClientSync&) = delete;

    // Finds the active window anew (a delivery starts, focus moved).
    void retarget();
    // True when the active window belongs to the Java toolkit, which reads key symbols as 16-bit
    // characters.
    bool targetIsJava() const { return m_java; }
    // True while the focused client speaks the ping protocol and has not stopped answering.
    bool answers() const;
    // Sends a ping behind everything already sent on the main connection. Returns its serial,
    // or 0 when the client does not answer or the active window changed and is not known yet.
    // Makes no round trip: the main connection may hold the server.
    Serial ping();
    // The newest serial the client has answered: it has handled every event sent before it.
    bool confirmed(Serial serial) const;
    // Called (on the main thread, from the event loop) when an answer arrives.
    void setOnAnswer(std::function<void()> onAnswer) { m_onAnswer = std::move(onAnswer); }
    // Reads what arrived on our connection so far.
    void poll();

    // How long an unanswered ping may stay out before the client counts as not answering.
    static constexpr std::chrono::seconds answerLimit{10};

private:
    void readEvents();

    Display* m_main = nullptr;
    Display* m_watch = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    unsigned long m_target = 0;
    bool m_targetPings = false;
    mutable bool m_gaveUp = false;
    bool m_java = false;
    Serial m_next = 0;
    Serial m_answered = 0;
    mutable std::deque<std::pair<Serial, Clock::time_point>> m_outstanding;
    bool m_activeChanged = false;
    bool m_retargetQueued = false;
    unsigned long m_atomProtocols = 0, m_atomPing = 0, m_atomActive = 0;
    std::function<void()> m_onAnswer;
};
