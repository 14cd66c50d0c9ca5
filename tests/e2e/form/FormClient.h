// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Runs the test form as a separate X client and talks to it over its stdin/stdout (see
// TestForm.cpp). Every wait keeps this process's event loop running, so the form can fetch a
// clipboard this process owns while we wait for its answer.
class FormClient
{
public:
    FormClient();
    ~FormClient();

    // Starts the form and waits until its window is shown; false on failure.
    bool start();
    unsigned long windowId() const { return m_windowId; }
    // Raises and focuses the form window (xdotool windowactivate --sync), then the given field.
    bool activate(const QString& field = QStringLiteral("first"));

    struct Contents
    {
        QString first, second, area;
    };
    std::optional<Contents> contents();
    // The CLIPBOARD as the form sees it: plain text, or nullopt when it holds none.
    std::optional<std::optional<QString>> clipboard();
    bool setClipboard(const std::optional<QString>& text);
    bool clear();

    // Every event the form reported so far, in order (key, return, focus, …).
    const std::vector<QJsonObject>& events() const { return m_events; }
    void forgetEvents() { m_events.clear(); }
    // Waits until `predicate` holds for some event reported after `from`; returns its index.
    std::optional<std::size_t> waitFor(const std::function<bool(const QJsonObject&)>& predicate,
                                       int timeoutMs, std::size_t from = 0);
    // Waits until no key event came for `quietMs`; false when `timeoutMs` passed first.
    bool waitForQuiet(int quietMs, int timeoutMs);

    static QString formPath();

private:
    std::optional<QJsonObject> command(const QString& line, const QString& replyEvent);
    void readLines();

    QProcess m_process;
    QByteArray m_buffer;
    std::vector<QJsonObject> m_events;
    unsigned long m_windowId = 0;
};

// Runs xdotool with the arguments; true when it exits with 0.
bool runXdotool(const QStringList& arguments, int timeoutMs = 10000);
