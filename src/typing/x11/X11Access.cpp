// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "X11Access.h"

#include "X11Connection.h"

#include <QCoreApplication>

namespace X11Access {
QString accessProblem(const X11Connection& connection)
{
    if (qEnvironmentVariable("XDG_SESSION_TYPE")
            .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0)
        return QCoreApplication::translate(
            "X11Access", "This is a Wayland session: Keyloom can send keystrokes only in an X11 "
                         "session.");
    if (!connection.display())
        return QCoreApplication::translate(
            "X11Access", "No X display is open, so Keyloom cannot send keystrokes.");
    if (!connection.hasXTest())
        return QCoreApplication::translate(
            "X11Access", "The X server does not offer the XTEST extension, so Keyloom cannot "
                         "send keystrokes.");
    return {};
}
} // namespace X11Access
