#include "WaylandBackends.h"

#include "hotkeys/HotKeyCenter.h"
#include "hotkeys/wayland/SwayHotKeyBackend.h"
#include "typing/TypingEnvironment.h"
#include "typing/wayland/WaylandTypingEnvironment.h"
#include "wayland/WaylandConnection.h"

#include <memory>

void installWaylandBackends(std::function<void(const QString& reason)> notice)
{
    std::shared_ptr<WaylandConnection> connection = WaylandConnection::open();
    TypingEnvironment::setLiveProvider(
        [connection, notice] { return makeWaylandTypingEnvironment(connection, notice); });
    // Under sway each default chord becomes a binding that runs our command line; elsewhere the
    // user binds the same commands in the compositor (README).
    HotKeyCenter::setBackendProvider([]() -> std::shared_ptr<HotKeyBackend> {
        if (auto sway = SwayHotKeyBackend::create(&waylandHotKeyCommand))
            return sway;
        return std::make_shared<CompositorBindingsHotKeyBackend>();
    });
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
