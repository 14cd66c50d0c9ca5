#include "X11Access.h"

#include "X11Connection.h"
#include "typing/TypingLog.h"

#include <QCoreApplication>

namespace {
std::function<void(const QString&)>& noticeHandler()
{
    static std::function<void(const QString&)> handler;
    return handler;
}
} // namespace

namespace X11Access {
QString accessProblem()
{
    if (qEnvironmentVariable("XDG_SESSION_TYPE")
            .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0)
        return QCoreApplication::translate(
            "X11Access", "This is a Wayland session: Keyloom can send keystrokes only in an X11 "
                         "session.");
    if (!X11Connection::display())
        return QCoreApplication::translate(
            "X11Access", "No X display is open, so Keyloom cannot send keystrokes.");
    if (!X11Connection::hasXTest())
        return QCoreApplication::translate(
            "X11Access", "The X server does not offer the XTEST extension, so Keyloom cannot "
                         "send keystrokes.");
    return {};
}

bool isTrusted()
{
    return accessProblem().isEmpty();
}

void requestAccess()
{
    const QString reason = accessProblem();
    if (reason.isEmpty())
        return;
    if (const auto& handler = noticeHandler())
        handler(reason);
    else
        qCWarning(lcTyping).noquote() << reason;
}

void setAccessNoticeHandler(std::function<void(const QString& reason)> handler)
{
    noticeHandler() = std::move(handler);
}
} // namespace X11Access
