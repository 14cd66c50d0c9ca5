// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "DesktopSession.h"

#include <memory>

class KGlobalAccelHotKeyBackend;
class WaylandConnection;

// KDE Plasma: KWin's fake input for the layout's characters with the rest pasted through the
// data-control clipboard, kglobalaccel global shortcuts for the hot keys (the status says to bind
// the command line where the service is missing). Fake input shares the seat's keyboard, so a
// keystroke waits while a hot key's keys may still be down.
class KdeSession final : public DesktopSession
{
public:
    explicit KdeSession(std::shared_ptr<WaylandConnection> connection);
    ~KdeSession() override;

    TypingEnvironment typingEnvironment(std::function<TypingSettings()> settings) override;
    std::shared_ptr<HotKeyBackend> hotKeyBackend() override;
    std::shared_ptr<WindowActivation> windowActivation() override { return nullptr; }
    void windDown(Done done) override;
    void windDownNow() override;

private:
    std::shared_ptr<WaylandConnection> m_connection;
    // Made first: the typing environment asks it whether a hot key is still held.
    std::shared_ptr<KGlobalAccelHotKeyBackend> m_hotKeys;
};
