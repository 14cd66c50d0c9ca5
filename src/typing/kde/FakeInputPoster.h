// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "LayoutKeys.h"
#include "typing/Keystroke.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class WaylandConnection;

// Posts keystrokes to the focused window through KWin's fake input (org_kde_kwin_fake_input),
// which presses keys of the seat's own keyboard: it types only what the active layout holds.
// canType() answers for each character, so a delivery pastes the rest. Every chord goes out
// whole (modifier keys down, the key, all up again in reverse order), so nothing is left
// pressed between keystrokes. Main thread only.
class FakeInputPoster : public KeystrokePosting
{
public:
    // `activeLayout` names the layout KWin types with now (its index in the seat's keymap).
    FakeInputPoster(std::shared_ptr<WaylandConnection> connection,
                    std::function<std::uint32_t()> activeLayout);

    PostFailure post(const Keystroke& keystroke) override;
    PostFailure beginTyping(const QString& text) override;
    void endTyping() override;
    bool canType(const QString& character) override;

    // The layout typing uses; nullptr until the seat's keymap has arrived.
    const LayoutKeys* layoutKeys() const { return m_keys.get(); }

private:
    std::optional<QString> ready();
    std::optional<QString> send(const Keystroke& keystroke);
    bool loadLayout();
    void press(const LayoutKeys::Chord& chord);

    std::shared_ptr<WaylandConnection> m_connection;
    std::function<std::uint32_t()> m_activeLayout;
    std::unique_ptr<LayoutKeys> m_keys;
    QByteArray m_keymapSource;
    std::uint32_t m_layoutSource = 0;
};
