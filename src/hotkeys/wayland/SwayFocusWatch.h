// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLocalSocket;
class QTimer;

// Which window has the keyboard under sway, followed through sway's IPC events (window and
// workspace focus) on a connection of its own. State and events come in one ordered stream:
// an answer to a question about the focus is newer than every event before it, and every
// event after it is newer than the answer.
class SwayFocusWatch
{
public:
    // nullptr when not running under sway (no SWAYSOCK, nobody listens there, or the
    // subscription is refused).
    static std::unique_ptr<SwayFocusWatch> connect(const QString& socketPath = {});
    ~SwayFocusWatch();

    // The id of the focused node (a window, or a workspace when it has none) after every event
    // sway has sent so far, read now without waiting; nullopt once the connection is lost.
    std::optional<qint64> focused();

    using Answer = std::function<void(std::optional<qint64> focus)>;
    // Asks sway for the focus now; `answer` runs from the event loop once sway has answered,
    // with the focus as of the moment sway read the question (nullopt when the connection is
    // lost or sway leaves it unanswered for a second). Whatever sway took on other connections
    // before it read the question has been dealt with by then.
    void ask(Answer answer);

private:
    explicit SwayFocusWatch(std::unique_ptr<QLocalSocket> socket);
    // Reads what has come, applies events and answers; false when the stream cannot be read.
    bool read();
    // Takes every complete message out of m_buffer; false when one cannot be understood.
    bool takeMessages(std::vector<Answer>& answered);
    void lose();

    std::unique_ptr<QLocalSocket> m_socket;
    std::unique_ptr<QTimer> m_unanswered;
    QByteArray m_buffer;
    std::optional<qint64> m_focus;
    std::deque<Answer> m_questions;
    bool m_lost = false;
};
