// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "typing/TypingEnvironment.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class HotKeyBackend;
class Preferences;
class TypingController;
class WindowActivation;

// The platform side of one desktop family (X11, wlroots, KDE Plasma, GNOME, or none): what types,
// what grabs the hot keys and what knows and brings back the active window. The composition root
// asks for each once, in the order below, winds the session down before it destroys anything,
// and destroys the session after everything the session made for it. Main thread only.
class DesktopSession
{
public:
    using Done = std::function<void()>;

    virtual ~DesktopSession() = default;

    // The live typing environment around the settings source (read at each delivery's start).
    virtual TypingEnvironment typingEnvironment(std::function<TypingSettings()> settings) = 0;
    // Null: every chord is refused.
    virtual std::shared_ptr<HotKeyBackend> hotKeyBackend() = 0;
    // Null: no window is known, none is brought back.
    virtual std::shared_ptr<WindowActivation> windowActivation() = 0;
    // Once the typing controller exists: what guards deliveries from the user's side (Escape
    // stops one) and what the session keeps in the preferences. Both outlive the session's use.
    virtual void attach(TypingController& typing, Preferences& defaults)
    {
        Q_UNUSED(typing);
        Q_UNUSED(defaults);
    }
    // Something the user should hear once the app is up (the keyboard a killed run left changed
    // has been put back), asked once the typing environment exists.
    virtual std::optional<QString> startNotice() { return std::nullopt; }
    // At the end, after the typing controller has undone a delivery under way: puts the keyboard
    // back, releases the hot keys and lets go of what attach() was given, in that order, then
    // calls `done`: at once, or from the event loop where a service is to take the release (the
    // root keeps the loop running until then). Nothing the session made has gone yet.
    virtual void windDown(Done done)
    {
        windDownNow();
        done();
    }
    // The same when the event loop has ended already: what must reach a service is waited for,
    // briefly.
    virtual void windDownNow() {}
};
