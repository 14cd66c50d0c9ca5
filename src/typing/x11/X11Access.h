#pragma once

#include <QString>

#include <functional>

// Whether synthetic keystrokes can reach the focused window: an X display is open, it offers
// XTEST, and the session is not a Wayland session (there XTEST reaches only XWayland windows).
// There is nothing to grant on X11; asking for access shows why typing is not possible.
namespace X11Access {
// Why keystrokes cannot be sent, as a short sentence for the user; empty when they can.
QString accessProblem();
bool isTrusted();
// Hands accessProblem() to the notice handler (when there is a problem). Returns at once.
void requestAccess();
// The app shows the notice non-modally; without a handler the reason is logged as a warning.
void setAccessNoticeHandler(std::function<void(const QString& reason)> handler);
} // namespace X11Access
