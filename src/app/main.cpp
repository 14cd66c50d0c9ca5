#include "AppDelegate.h"
#include "AppRoot.h"
#include "KeyloomApp.h"
#include "LiveBackends.h"
#include "SingleInstance.h"
#include "library/LaunchModes.h"
#include "library/Preferences.h"
#include "settings/LoginItem.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Keyloom types into X11 windows; without an X display there is nothing it can do, so say so
// plainly instead of letting the platform plugin fail.
bool haveDisplay(const char* program)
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
        std::fprintf(stderr,
                     "keyloom: no X display (DISPLAY is not set).\n"
                     "Keyloom is an X11 desktop app: start it from your desktop session, or try "
                     "it on a virtual display (Debian package xvfb):\n"
                     "  xvfb-run -a %s\n",
                     program);
    }
    return false;
}

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM (logout, a service manager) and SIGINT end the event loop like "Quit", so the
// keymap and Caps Lock are put back on the way out.
void quitOnTerminationSignals(QApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QApplication::quit(); });
    struct sigaction action
    {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    if (!haveDisplay(argv[0]))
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

    quitOnTerminationSignals(app);

    // Every long-lived object lives in the root, which goes before the application object.
    AppRoot root(LaunchModes::openAppDefaults(), liveBackends(),
                 std::make_shared<AutostartLoginItem>(AutostartLoginItem::forThisProgram()));
    KeyloomApp& keyloom = root.app();
    QObject::connect(&instance, &SingleInstance::openSnippetsRequested, &keyloom,
                     [&keyloom] { keyloom.openAppWindow(QStringLiteral("snippets")); });
    keyloom.start();

    // Once the event loop runs, like a finished launch.
    QTimer::singleShot(0, &keyloom,
                       [&root] { AppDelegate::applicationDidFinishLaunching(root.launch()); });
    return app.exec();
}
