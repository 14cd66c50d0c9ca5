#include "AppDelegate.h"
#include "KeyloomApp.h"
#include "LiveBackends.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

// Keyloom types into X11 windows; without an X display there is nothing it can do, so say so
// plainly instead of letting the platform plugin fail.
bool haveDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return true; // an explicit other platform (offscreen in tests) needs no X display
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return true;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("keyloom: this Wayland session offers no X display (DISPLAY is not set).\n"
                   "Keyloom sends keystrokes through X11; enable XWayland or log in to an X11 "
                   "session.\n",
                   stderr);
    } else {
        std::fputs("keyloom: no X display (DISPLAY is not set).\n"
                   "Keyloom is an X11 desktop app: start it from your desktop session, or try it "
                   "on a virtual display:\n"
                   "  xvfb-run -a build/src/app/keyloom\n",
                   stderr);
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (!haveDisplay())
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb"); // synthetic input and grabs are X11 facilities

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Keyloom"));
    QApplication::setApplicationVersion(QStringLiteral(KEYLOOM_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("keyloom"));
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(SingleInstance::runtimeFolder());
    if (!instance.claim())
        return 0;

    installLiveBackends();

    KeyloomApp keyloom;
    QObject::connect(&instance, &SingleInstance::openSnippetsRequested, &keyloom,
                     [&keyloom] { keyloom.openAppWindow(QStringLiteral("snippets")); });
    keyloom.start();

    // Once the event loop runs, like a finished launch.
    QTimer::singleShot(0, &keyloom,
                       [] { AppDelegate::applicationDidFinishLaunching(AppDelegate::live()); });
    return app.exec();
}
