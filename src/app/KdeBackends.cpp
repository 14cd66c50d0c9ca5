#include "KdeBackends.h"

#include "hotkeys/kde/KGlobalAccelHotKeyBackend.h"
#include "hotkeys/wayland/SwayHotKeyBackend.h"
#include "typing/kde/KdeKeyboardLayout.h"
#include "typing/kde/KdeTypingEnvironment.h"
#include "wayland/WaylandConnection.h"

bool isKdeSession(const WaylandConnection* connection)
{
    if (connection && connection->fakeInput())
        return true;
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return desktops.contains(QLatin1String("KDE"), Qt::CaseInsensitive);
}

PlatformBackends kdeBackends(std::shared_ptr<WaylandConnection> connection,
                             std::function<void(const QString& reason)> notice)
{
    PlatformBackends backends;
    backends.typingEnvironment = [connection,
                                  notice](std::function<TypingSettings()> settings) {
        auto layout = std::make_shared<KdeKeyboardLayout>();
        return makeKdeTypingEnvironment(connection, std::move(layout), notice,
                                        std::move(settings));
    };
    backends.hotKeyBackend = []() -> std::shared_ptr<HotKeyBackend> {
        if (auto kglobalaccel = KGlobalAccelHotKeyBackend::create())
            return kglobalaccel;
        return std::make_shared<CompositorBindingsHotKeyBackend>();
    };
    // Fake input leaves nothing pressed between keystrokes and changes no keymap: nothing to
    // put back when a delivery is cut off.
    return backends;
}
