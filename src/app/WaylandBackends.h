#pragma once

#include <QString>

#include <functional>

// The backends of a Wayland session (wlroots compositors: virtual keyboard, data-control
// clipboard, sway bindings for the hot keys). `notice` shows why keystrokes cannot be sent.
void installWaylandBackends(std::function<void(const QString& reason)> notice);
