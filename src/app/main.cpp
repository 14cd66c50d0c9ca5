// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "AppDelegate.h"
#include "AppRoot.h"
#include "KeyloomApp.h"
#include "LiveSession.h"
#include "SingleInstance.h"
#include "Translations.h"
#include "control/CommandLine.h"
#include "control/ControlProtocol.h"
#include "library/LaunchModes.h"
#include "library/Preferences.h"
#include "settings/LoginItem.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Keyloom types into an X11 display or a Wayland compositor; without either there is nothing
// it can do, so say so plainly instead of letting the platform plugin fail.
bool haveDisplay(const char* program)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return true; // an explicit other platform (offscreen in tests) needs no X display
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    std::fprintf(stderr,
                 "keyloom: no X display (DISPLAY is not set) and no Wayland compositor "
                 "(WAYLAND_DISPLAY is not set).\n"
                 "Keyloom is a desktop app: start it from your desktop session, or try it on a "
                 "virtual display (Debian package xvfb):\n"
                 "  xvfb-run -a %s\n",
                 program);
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
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        // Read, or the notifier fires on every turn of the loop while quitting winds down.
        char byte = 0;
        [[maybe_unused]] const auto n = ::read(signalPipe[0], &byte, 1);
        QApplication::quit();
    });
    struct sigaction action
    {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// Set in the environment of a Keyloom that a command starts in the background.
constexpr const char* startedForCommandVariable = "KEYLOOM_STARTED_FOR_COMMAND";

// `keyloom VERB …`: talks to the running instance and needs no display of its own.
int runCommand(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Keyloom"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KEYLOOM_VERSION));
    // The caller's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), here and in the replies.
    Translations::install(app);
    const QStringList languages = QLocale::system().uiLanguages();

    const QString folder = SingleInstance::runtimeFolder();
    CommandLine::Environment environment;
    environment.language = languages.value(0);
    environment.socketPath = folder.isEmpty() ? QString() : ControlProtocol::socketPath(folder);
    environment.preferencesPath = Preferences::configDirectory() + QLatin1Char('/') +
                                  QLatin1String(Preferences::standardDomainName) +
                                  QStringLiteral(".json");
    environment.startInstance = [program = argv[0]]() -> std::optional<qint64> {
        if (!haveDisplay(program))
            return std::nullopt;
        QProcess keyloom;
        keyloom.setProgram(QCoreApplication::applicationFilePath());
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(QLatin1String(startedForCommandVariable), QStringLiteral("1"));
        keyloom.setProcessEnvironment(variables);
        keyloom.setWorkingDirectory(QDir::homePath());
        keyloom.setStandardInputFile(QProcess::nullDevice());
        keyloom.setStandardOutputFile(QProcess::nullDevice());
        keyloom.setStandardErrorFile(QProcess::nullDevice());
        qint64 pid = 0;
        if (!keyloom.startDetached(&pid)) {
            std::fprintf(stderr, "keyloom: cannot start Keyloom: %s\n",
                         qPrintable(keyloom.errorString()));
            return std::nullopt;
        }
        return pid;
    };
    environment.out = [](const QByteArray& text) {
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        std::fflush(stdout);
    };
    environment.err = [](const QByteArray& text) {
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    };
    return CommandLine::run(QCoreApplication::arguments(), environment);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (CommandLine::isCommand(arguments))
        return runCommand(argc, argv);

    // Started in the background for a command: stay out of the way (no window at launch, no
    // handover when another instance won the race), and do not pass the mark on.
    const bool forCommand = qEnvironmentVariableIsSet(startedForCommandVariable);
    qunsetenv(startedForCommandVariable);

    if (!haveDisplay(argv[0]))
        return 1;
    // A Wayland session gets the Wayland backends (X11 when Qt's Wayland plugin is missing);
    // elsewhere synthetic input and grabs are X11 facilities.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM",
                qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "xcb" : "wayland;xcb");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Keyloom"));
    QApplication::setApplicationVersion(QStringLiteral(KEYLOOM_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("keyloom"));
    QApplication::setQuitOnLastWindowClosed(false);
    Translations::install(app);

    auto instance = std::make_unique<SingleInstance>(SingleInstance::runtimeFolder(),
                                                     LaunchModes::instanceName());
    if (!instance->claim(!forCommand))
        return 0;

    quitOnTerminationSignals(app);

    // Every long-lived object lives in the root, which goes before the application object: the
    // lock, the desktop session, and the control server that answers the command line (and
    // later launches).
    AppRoot root(LaunchModes::openAppDefaults(), liveDesktopSession(),
                 std::make_shared<AutostartLoginItem>(AutostartLoginItem::forThisProgram()),
                 std::move(instance));
    KeyloomApp& keyloom = root.app();
    keyloom.start(!forCommand);

    // Once the event loop runs, like a finished launch.
    QTimer::singleShot(0, &keyloom,
                       [&root] { AppDelegate::applicationDidFinishLaunching(root.launch()); });
    return app.exec();
}
