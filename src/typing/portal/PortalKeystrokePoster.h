// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "RemoteDesktopSession.h"
#include "typing/Keystroke.h"
#include "typing/core/LayoutIndex.h"

#include <QByteArray>

#include <functional>
#include <memory>

// Posts keystrokes as keysyms through a remote-desktop session. The compositor types only the
// characters on the user's current layout (it drops any other keysym without a word), so
// canType answers for each character and post() refuses the others rather than lose them.
// post() hands a keystroke's key events to the session, which sends them in order, each once the
// previous one was acknowledged; it refuses while the session has not settled. The environment
// waits before each keystroke until the previous one's events were all acknowledged, so no more
// than one keystroke is ever on its way. Main thread only.
class PortalKeystrokePoster : public KeystrokePosting
{
public:
    // `keymap` gives the user's keymap as XKB text (empty: the system default), read at the
    // start of each delivery.
    PortalKeystrokePoster(std::shared_ptr<RemoteDesktopSession> session,
                          std::function<QByteArray()> keymap);

    PostFailure post(const Keystroke& keystroke) override;
    PostFailure beginTyping(const QString& text) override;
    // Whether every code point of `character` is on the current layout.
    bool canType(const QString& character) override;

private:
    void refreshLayout();
    void send(std::uint32_t keysym, bool pressed);
    PostFailure notReady() const;

    std::shared_ptr<RemoteDesktopSession> m_session;
    std::function<QByteArray()> m_keymap;
    QByteArray m_keymapText;
    // The keymap's first layout on the three levels the compositor reaches (plain, Shift,
    // AltGr) when it finds the key for a keysym itself.
    std::unique_ptr<LayoutIndex> m_layout;
    bool m_haveLayout = false;
    std::optional<std::uint32_t> keysymFor(char32_t codePoint) const;
};
