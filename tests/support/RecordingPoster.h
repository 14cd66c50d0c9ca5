// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "typing/Keystroke.h"

#include <functional>
#include <vector>

// Records every keystroke and the begin/end hooks of type-mode deliveries, in order.
class RecordingPoster : public KeystrokePosting
{
public:
    struct Event
    {
        enum class Kind { keystroke, begin, end };
        Kind kind = Kind::keystroke;
        Keystroke keystroke; // keystroke
        QString text;        // begin: the text of the delivery

        friend bool operator==(const Event&, const Event&) = default;
    };

    PostFailure post(const Keystroke& keystroke) override;
    PostFailure beginTyping(const QString& text) override;
    void endTyping() override;
    bool canType(const QString& character) override
    {
        return !m_typeable || m_typeable(character);
    }

    const std::vector<Keystroke>& keystrokes() const { return m_keystrokes; }
    const std::vector<Event>& events() const { return m_events; }
    // How many beginTyping calls are not yet matched by endTyping.
    int openSessions() const { return m_openSessions; }
    void clear();

    // Runs after each keystroke is recorded (to look at other fakes, or stop a delivery mid-way).
    void setOnPost(std::function<void(const Keystroke&)> onPost) { m_onPost = std::move(onPost); }
    // Decides which keystrokes fail (not recorded as sent) and why.
    void setFailure(std::function<PostFailure(const Keystroke&)> failure)
    {
        m_failure = std::move(failure);
    }

    // Decides which characters the keyboard can type (all when unset).
    void setTypeable(std::function<bool(const QString&)> typeable)
    {
        m_typeable = std::move(typeable);
    }

private:
    std::vector<Keystroke> m_keystrokes;
    std::vector<Event> m_events;
    int m_openSessions = 0;
    std::function<void(const Keystroke&)> m_onPost;
    std::function<PostFailure(const Keystroke&)> m_failure;
    std::function<bool(const QString&)> m_typeable;
};

// Readable failure messages for keystroke comparisons.
void PrintTo(const Keystroke& keystroke, std::ostream* os);
void PrintTo(const RecordingPoster::Event& event, std::ostream* os);
