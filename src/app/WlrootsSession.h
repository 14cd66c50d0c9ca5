// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "DesktopSession.h"
#include "hotkeys/Chord.h"

#include <QString>

#include <memory>

class KeystrokePosting;
class SwayHotKeyBackend;
class WaylandConnection;

// A wlroots compositor (sway, Hyprland, river, labwc): keystrokes through a virtual keyboard with
// a keymap of our own, the clipboard through data control, the hot keys as sway bindings that run
// our command line (elsewhere the user binds the same commands). Under sway a delivery stops when
// the keyboard moves to another window.
class WlrootsSession final : public DesktopSession
{
public:
    explicit WlrootsSession(std::shared_ptr<WaylandConnection> connection);
    ~WlrootsSession() override;

    TypingEnvironment typingEnvironment(std::function<TypingSettings()> settings) override;
    std::shared_ptr<HotKeyBackend> hotKeyBackend() override;
    std::shared_ptr<WindowActivation> windowActivation() override { return nullptr; }
    void windDownNow() override;

    // The keyloom command a chord runs where hot keys are compositor bindings: "pick" for
    // Ctrl+Alt+Space, "deliver N" for Ctrl+Alt+N (the configured mode, as the hot key has);
    // empty for any other chord.
    static QString hotKeyCommand(const Chord& chord);

private:
    std::shared_ptr<WaylandConnection> m_connection;
    std::shared_ptr<KeystrokePosting> m_poster;
    std::shared_ptr<SwayHotKeyBackend> m_sway;
};
