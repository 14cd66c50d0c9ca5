// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "RecordingPoster.h"

#include <QList>

#include <ostream>

PostFailure RecordingPoster::post(const Keystroke& keystroke)
{
    if (m_failure) {
        if (PostFailure failure = m_failure(keystroke))
            return failure;
    }
    m_keystrokes.push_back(keystroke);
    m_events.push_back({Event::Kind::keystroke, keystroke, {}});
    if (m_onPost)
        m_onPost(keystroke);
    return std::nullopt;
}

PostFailure RecordingPoster::beginTyping(const QString& text)
{
    ++m_openSessions;
    m_events.push_back({Event::Kind::begin, {}, text});
    return std::nullopt;
}

void RecordingPoster::endTyping()
{
    --m_openSessions;
    m_events.push_back({Event::Kind::end, {}, {}});
}

void RecordingPoster::clear()
{
    m_keystrokes.clear();
    m_events.clear();
}

void PrintTo(const Keystroke& keystroke, std::ostream* os)
{
    if (keystroke.kind == Keystroke::Kind::key) {
        *os << "key(" << keystroke.keyCode << ", 0x" << std::hex << keystroke.flags << std::dec
            << ")";
        return;
    }
    *os << "unicode(";
    for (const uint c : keystroke.text.toUcs4())
        *os << " U+" << std::hex << unsigned(c) << std::dec;
    *os << " )";
}

void PrintTo(const RecordingPoster::Event& event, std::ostream* os)
{
    switch (event.kind) {
    case RecordingPoster::Event::Kind::keystroke:
        PrintTo(event.keystroke, os);
        break;
    case RecordingPoster::Event::Kind::begin:
        *os << "begin(" << event.text.size() << " code units)";
        break;
    case RecordingPoster::Event::Kind::end:
        *os << "end";
        break;
    }
}
