#include "KdeTypingEnvironment.h"

#include "FakeInputPoster.h"
#include "KdeKeyboardLayout.h"
#include "typing/TypingLog.h"
#include "typing/wayland/DataControlClipboard.h"
#include "typing/wayland/WaylandPasteboard.h"
#include "typing/wayland/WaylandTypingEnvironment.h"
#include "typing/x11/PacedSleep.h"
#include "wayland/WaylandConnection.h"

#include <QCoreApplication>

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("KdeAccess", text);
}
} // namespace

namespace KdeAccess {
QString accessProblem(const WaylandConnection* connection, bool paste)
{
    if (!connection || !connection->isAlive())
        return tr("Keyloom has no connection to the Wayland compositor.");
    if (!connection->seat())
        return tr("The Wayland compositor offers no seat to type on.");
    if (!connection->fakeInput())
        return tr("KWin lets Keyloom type only when Keyloom's desktop file (keyloom.desktop, "
                  "installed with Keyloom) names this program's full path in Exec= and holds "
                  "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input. Reinstall Keyloom, then "
                  "start it again.");
    if (!connection->dataControlManager())
        return paste ? tr("KWin does not let Keyloom set the clipboard in the background "
                          "(zwlr_data_control_manager_v1): choose typing instead of pasting in "
                          "the settings.")
                     : QString();
    return {};
}
} // namespace KdeAccess

TypingEnvironment makeKdeTypingEnvironment(std::shared_ptr<WaylandConnection> connection,
                                           std::shared_ptr<KdeKeyboardLayout> layout,
                                           std::function<void(const QString&)> notice,
                                           std::function<TypingSettings()> settings)
{
    auto pacing = std::make_shared<PacedSleep>();
    auto poster = std::make_shared<FakeInputPoster>(
        connection, [layout] { return layout ? layout->current() : 0u; });
    auto clipboard = std::make_shared<DataControlClipboard>(connection);
    auto pasteboard = std::make_shared<WaylandPasteboard>(clipboard);
    if (!settings)
        settings = [] { return TypingSettings{}; };
    auto paste = [settings] { return settings().mode == TypingMode::paste; };

    TypingEnvironment environment;
    environment.poster = poster;
    environment.pasteboard = pasteboard;
    environment.isTrusted = [connection, paste] {
        return KdeAccess::accessProblem(connection.get(), paste()).isEmpty();
    };
    environment.requestAccess = [connection, paste, notice] {
        const QString reason = KdeAccess::accessProblem(connection.get(), paste());
        if (reason.isEmpty())
            return;
        if (notice)
            notice(reason);
        else
            qCWarning(lcTyping).noquote() << reason;
    };
    environment.settings = settings;
    // Our own windows (the picker) give up the keyboard before the first keystroke.
    environment.prepare = [](CancellationPtr cancellation, TypingEnvironment::Done done) {
        waitForFocusElsewhere(std::move(cancellation), std::move(done));
    };
    environment.sleep = [pacing](double seconds, CancellationPtr cancellation,
                                 TypingEnvironment::Done done) {
        pacing->sleep(seconds, std::move(cancellation), std::move(done));
    };
    return environment;
}
