// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "WaylandBackends.h"

#include "GnomeBackends.h"
#include "KdeBackends.h"

#include "hotkeys/HotKeyCenter.h"
#include "hotkeys/wayland/SwayHotKeyBackend.h"
#include "typing/TypingEnvironment.h"
#include "typing/wayland/VirtualKeyboardPoster.h"
#include "typing/wayland/WaylandTypingEnvironment.h"
#include "wayland/WaylandConnection.h"

#include <memory>

PlatformBackends waylandBackends(std::function<void(const QString& reason)> notice)
{
    std::shared_ptr<WaylandConnection> connection = WaylandConnection::open();
    if (isKdeSession(connection.get()))
        return kdeBackends(connection, notice);
    if (isGnomeSession(connection.get()))
        return gnomeBackends(connection, notice);
    PlatformBackends backends;
    auto poster = std::make_shared<std::weak_ptr<KeystrokePosting>>();
    backends.typingEnvironment = [connection, notice,
                                  poster](std::function<TypingSettings()> settings) {
        TypingEnvironment environment =
            makeWaylandTypingEnvironment(connection, notice, std::move(settings));
        *poster = environment.poster;
        return environment;
    };
    // Under sway each default chord becomes a binding that runs our command line; elsewhere the
    // user binds the same commands in the compositor (README).
    backends.hotKeyBackend = []() -> std::shared_ptr<HotKeyBackend> {
        if (auto sway = SwayHotKeyBackend::create(&waylandHotKeyCommand))
            return sway;
        return std::make_shared<CompositorBindingsHotKeyBackend>();
    };
    // A delivery cut off by quitting never reaches its end: put the user's keymap back here.
    backends.windDown = [poster] {
        const std::shared_ptr<KeystrokePosting> live = poster->lock();
        if (auto* keyboard = dynamic_cast<VirtualKeyboardPoster*>(live.get()))
            keyboard->restoreKeymap();
    };
    return backends;
}

QString waylandHotKeyCommand(uint32_t keyCode, uint32_t modifiers)
{
    if (modifiers != HotKeyCenter::defaultModifiers)
        return {};
    if (keyCode == HotKeyCenter::keyCodeSpace)
        return QStringLiteral("pick");
    for (std::size_t i = 0; i < HotKeyCenter::digitKeyCodes.size(); ++i) {
        if (HotKeyCenter::digitKeyCodes[i] == keyCode)
            return QStringLiteral("deliver %1").arg(i + 1);
    }
    return {};
}
