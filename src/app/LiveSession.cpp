// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "LiveSession.h"

#include "GnomeSession.h"
#include "KdeSession.h"
#include "WlrootsSession.h"
#include "X11Session.h"

#include "hotkeys/HotKeyBackend.h"
#include "picker/WindowActivation.h"
#include "wayland/WaylandConnection.h"

#include <QGuiApplication>

namespace {

bool says(const DesktopProbe& probe, const char* desktop)
{
    return probe.currentDesktops.contains(QLatin1String(desktop), Qt::CaseInsensitive);
}

// Nothing to type into and nothing to grab (no display Keyloom knows): the windows still work.
class NullSession final : public DesktopSession
{
public:
    TypingEnvironment typingEnvironment(std::function<TypingSettings()> settings) override
    {
        TypingEnvironment environment = TypingEnvironment::null();
        environment.settings = std::move(settings);
        return environment;
    }
    std::shared_ptr<HotKeyBackend> hotKeyBackend() override { return nullptr; }
    std::shared_ptr<WindowActivation> windowActivation() override { return nullptr; }
};

// Every desktop Keyloom knows, the first that matches wins: a new desktop is a session class and
// a row here.
struct DesktopKind
{
    Desktop desktop;
    bool (*matches)(const DesktopProbe& probe);
    std::unique_ptr<DesktopSession> (*make)(std::shared_ptr<WaylandConnection> connection);
};

const DesktopKind desktops[] = {
    {Desktop::x11, [](const DesktopProbe& p) { return p.platform == QLatin1String("xcb"); },
     [](std::shared_ptr<WaylandConnection>) -> std::unique_ptr<DesktopSession> {
         return std::make_unique<X11Session>();
     }},
    {Desktop::kde,
     [](const DesktopProbe& p) {
         return p.platform == QLatin1String("wayland") && (p.fakeInput || says(p, "KDE"));
     },
     [](std::shared_ptr<WaylandConnection> c) -> std::unique_ptr<DesktopSession> {
         return std::make_unique<KdeSession>(std::move(c));
     }},
    {Desktop::gnome,
     [](const DesktopProbe& p) {
         // Without a desktop name: mutter's own protocol, and no way for clients to type.
         return p.platform == QLatin1String("wayland") &&
                (says(p, "GNOME") || (p.gtkShell && !p.virtualKeyboard));
     },
     [](std::shared_ptr<WaylandConnection> c) -> std::unique_ptr<DesktopSession> {
         return std::make_unique<GnomeSession>(std::move(c));
     }},
    {Desktop::wlroots, [](const DesktopProbe& p) { return p.platform == QLatin1String("wayland"); },
     [](std::shared_ptr<WaylandConnection> c) -> std::unique_ptr<DesktopSession> {
         return std::make_unique<WlrootsSession>(std::move(c));
     }},
};

} // namespace

Desktop detectDesktop(const DesktopProbe& probe)
{
    for (const DesktopKind& kind : desktops) {
        if (kind.matches(probe))
            return kind.desktop;
    }
    return Desktop::none;
}

std::unique_ptr<DesktopSession> liveDesktopSession()
{
    DesktopProbe probe;
    probe.platform = QGuiApplication::platformName();
    probe.currentDesktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Our own connection beside Qt's: it is what types and what tells the compositor apart.
    std::shared_ptr<WaylandConnection> connection;
    if (probe.platform == QLatin1String("wayland"))
        connection = WaylandConnection::open();
    if (connection) {
        probe.fakeInput = connection->fakeInput();
        probe.virtualKeyboard = connection->virtualKeyboardManager();
        probe.gtkShell = connection->offers("gtk_shell1");
    }
    const Desktop desktop = detectDesktop(probe);
    for (const DesktopKind& kind : desktops) {
        if (kind.desktop == desktop)
            return kind.make(std::move(connection));
    }
    return std::make_unique<NullSession>();
}
