// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QtGlobal>

// The window the user is working in, and the request to bring it back. A window is named by its
// native id; 0 means none.
class WindowActivation
{
public:
    using WindowRef = quint64;

    virtual ~WindowActivation() = default;
    // The active top-level window now, or 0 when none is known.
    virtual WindowRef activeWindow() = 0;
    // Asks for `window` to become active with keyboard focus. Nothing for 0.
    virtual void activate(WindowRef window) = 0;
};
