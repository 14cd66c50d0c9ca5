#include "PortalTypingEnvironment.h"

#include "PortalKeystrokePoster.h"
#include "typing/TypingLog.h"
#include "typing/wayland/WaylandTypingEnvironment.h"
#include "typing/x11/PacedSleep.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
// Tells every paste why it cannot happen, so no character is lost quietly.
class UnavailablePasteboard : public TextPasteboard
{
public:
    void save(std::function<void(SavedClipboard)> done) override
    {
        QTimer::singleShot(0, [done = std::move(done)] {
            done(SavedClipboard{std::nullopt, gnomeClipboardProblem()});
        });
    }
    PostFailure put(const QString&, std::function<void()>, bool) override
    {
        return gnomeClipboardProblem();
    }
    bool restore(const ClipboardContents&) override { return false; }
};
} // namespace

QString gnomeClipboardProblem()
{
    return QCoreApplication::translate(
        "PortalTypingEnvironment",
        "GNOME does not let Keyloom set the clipboard while another window has the keyboard, so "
        "Keyloom cannot paste here: it types only what your keyboard layout has.");
}

TypingEnvironment makePortalTypingEnvironment(std::shared_ptr<RemoteDesktopSession> session,
                                              std::function<QByteArray()> keymap,
                                              std::function<void(const QString&)> notice,
                                              std::function<TypingSettings()> settings)
{
    auto pacing = std::make_shared<PacedSleep>();
    if (!settings)
        settings = [] { return TypingSettings{}; };
    auto paste = [settings] { return settings().mode == TypingMode::paste; };
    auto problem = [session, paste] {
        if (!session->isStarted())
            return session->problem();
        return paste() ? gnomeClipboardProblem() : QString();
    };

    TypingEnvironment environment;
    environment.poster = std::make_shared<PortalKeystrokePoster>(session, std::move(keymap));
    environment.pasteboard = std::make_shared<UnavailablePasteboard>();
    environment.isTrusted = [problem] { return problem().isEmpty(); };
    environment.requestAccess = [session, problem, notice] {
        // A refused or closed session is asked for again: the user may have changed their mind.
        if (!session->isStarted())
            session->start();
        const QString reason = problem();
        if (reason.isEmpty())
            return;
        if (notice)
            notice(reason);
        else
            qCWarning(lcTyping).noquote() << reason;
    };
    environment.settings = settings;
    environment.prepare = [](CancellationPtr cancellation, TypingEnvironment::Done done) {
        waitForFocusElsewhere(std::move(cancellation), std::move(done));
    };
    environment.sleep = [pacing](double seconds, CancellationPtr cancellation,
                                 TypingEnvironment::Done done) {
        pacing->sleep(seconds, std::move(cancellation), std::move(done));
    };
    return environment;
}
