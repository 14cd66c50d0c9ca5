// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The keyloom command line: `keyloom VERB …` drives the running app over the control socket.
//
// Exit status: 0 done (a delivery finished); 1 the delivery was stopped or replaced, or Keyloom is
// not running; 2 bad usage (unknown command or option, no snippet at that position or with that
// title, an import file refused); 3 the delivery failed, or the socket leads to another user's
// program (nothing is sent to it).
namespace CommandLine {

struct Environment
{
    // The control socket of the running instance; empty when the user has no private folder.
    QString socketPath;
    // The standard preferences file, read (never written) by list and export when no instance
    // runs.
    QString preferencesPath;
    // Starts Keyloom in the background for a command that needs it; its process id, or nullopt
    // after saying why on standard error.
    std::function<std::optional<qint64>()> startInstance;
    std::function<void(const QByteArray&)> out;
    std::function<void(const QByteArray&)> err;
    // The caller's language (a tag such as "de-DE"), sent with each request so that the running
    // app answers in it; empty sends none. The command line's own messages follow the
    // translation installed in the process.
    QString language;
    // How long a started Keyloom may take to answer.
    int startTimeoutMs = 20000;
};

// True when the program's arguments ask for a command, --help or --version rather than for the
// app itself (no arguments, or only options the app understands, such as -uiTesting).
bool isCommand(const QStringList& arguments);

// Runs the command in `arguments` (program name first) and returns the exit status.
int run(const QStringList& arguments, const Environment& environment);

} // namespace CommandLine
