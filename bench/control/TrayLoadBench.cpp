// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// The real app with a large snippet list while clients that asked for the list never read their
// reply: its resident memory, and how long its tray menu takes to open (a right click on the tray
// icon until the menu window is mapped), before and while CLIENTS such clients hang.
// Run inside an X session with a tray:
//   tests/e2e/xsession.sh build/bench/control/bench_control_tray_load [SNIPPETS] [CLIENTS]
//       [OPENS] [HOLD_SECONDS]
#include "../library/SampleLibrary.h"
#include "library/SnippetStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString keyloom = QStringLiteral(KEYLOOM_PATH);

double residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

QByteArray run(const QString& program, const QStringList& arguments, int* status = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(30000);
    if (status)
        *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

// The tray icon's centre, from xdotool: the app's visible window named after it.
std::optional<std::pair<int, int>> trayIcon(qint64 pid)
{
    const QList<QByteArray> windows =
        run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--pid"), QString::number(pid)})
            .split('\n');
    for (const QByteArray& w : windows) {
        if (w.isEmpty() || run(QStringLiteral("xdotool"),
                               {QStringLiteral("getwindowname"), QString::fromLatin1(w)})
                                   .trimmed() != "Keyloom")
            continue;
        int x = 0, y = 0, width = 0, height = 0;
        for (const QByteArray& line :
             run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                             QStringLiteral("--shell"), QString::fromLatin1(w)})
                 .split('\n')) {
            const QList<QByteArray> kv = line.split('=');
            if (kv.size() != 2)
                continue;
            const int v = kv[1].toInt();
            if (kv[0] == "X")
                x = v;
            else if (kv[0] == "Y")
                y = v;
            else if (kv[0] == "WIDTH")
                width = v;
            else if (kv[0] == "HEIGHT")
                height = v;
        }
        return std::pair{x + width / 2, y + height / 2};
    }
    return std::nullopt;
}

// The next event of `display` within `ms`; false when none came.
bool nextEvent(Display* display, XEvent& event, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!XPending(display)) {
        const qint64 left = ms - t.elapsed();
        if (left <= 0)
            return false;
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        ::poll(&p, 1, int(left));
    }
    XNextEvent(display, &event);
    return true;
}

// Right-clicks the tray icon and waits until a menu window maps; the milliseconds it took, or
// -1 after `limitMs`. Closes the menu again with Escape.
double openMenu(Display* display, std::pair<int, int> icon, int limitMs)
{
    XEvent event;
    while (XPending(display))
        XNextEvent(display, &event);
    XTestFakeMotionEvent(display, -1, icon.first, icon.second, 0);
    QElapsedTimer clock;
    clock.start();
    XTestFakeButtonEvent(display, 3, True, 0);
    XTestFakeButtonEvent(display, 3, False, 0);
    XFlush(display);
    Window menu = 0;
    while (!menu && nextEvent(display, event, int(limitMs - clock.elapsed()))) {
        if (event.type == MapNotify && event.xmap.override_redirect)
            menu = event.xmap.window;
    }
    const double ms = menu ? double(clock.nsecsElapsed()) / 1e6 : -1;
    // Closed by Escape (or by a click beside it, should it not have the keyboard).
    const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
    XTestFakeKeyEvent(display, escape, True, 0);
    XTestFakeKeyEvent(display, escape, False, 0);
    XFlush(display);
    bool closed = !menu;
    QElapsedTimer wait;
    wait.start();
    while (!closed && nextEvent(display, event, 15000 - int(wait.elapsed()))) {
        if (event.type == UnmapNotify && event.xunmap.window == menu)
            closed = true;
    }
    if (!closed) {
        XTestFakeMotionEvent(display, -1, 5, 5, 0);
        XTestFakeButtonEvent(display, 1, True, 0);
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
    }
    QThread::msleep(400);
    return ms;
}

QString summary(std::vector<double> ms)
{
    const qsizetype missed = std::count(ms.begin(), ms.end(), -1.0);
    std::erase(ms, -1.0);
    std::sort(ms.begin(), ms.end());
    QString text = ms.empty() ? QStringLiteral("never opened")
                              : QStringLiteral("median %1 ms, max %2 ms")
                                    .arg(ms[ms.size() / 2], 0, 'f', 1)
                                    .arg(ms.back(), 0, 'f', 1);
    if (missed)
        text +=
            QStringLiteral(", %1 of %2 not open within 5 s").arg(missed).arg(missed + ms.size());
    return text;
}

int connectTo(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int clients = argc > 2 ? std::max(0, std::atoi(argv[2])) : 30;
    const int opens = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
    const int holdSeconds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 6;

    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/keyloom");
    QDir().mkpath(config);
    QFile prefs(config + QStringLiteral("/Keyloom.json"));
    const QList<Snippet> list = sample::makeSnippets(count, 42, 70, 420);
    const QByteArray stored = SnippetStore::encode(list);
    if (!prefs.open(QIODevice::WriteOnly) ||
        !prefs.write(R"({"snippets":{"$data":")" + stored.toBase64() + R"("}})")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(prefs.fileName()));
        return 1;
    }
    prefs.close();
    std::printf("%d snippets, a stored list of %.1f MB (a file of %.1f MB)\n", count,
                double(stored.size()) / 1e6, double(prefs.size()) / 1e6);

    QProcess keyloomApp;
    keyloomApp.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    keyloomApp.start(keyloom, {});
    if (!keyloomApp.waitForStarted(10000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(keyloom));
        return 1;
    }
    const qint64 pid = keyloomApp.processId();
    int status = -1;
    for (int i = 0; i < 300 && status != 0; ++i) {
        run(keyloom, {QStringLiteral("stop")}, &status);
        if (status != 0)
            QThread::msleep(100);
    }
    std::optional<std::pair<int, int>> icon;
    for (int i = 0; i < 100 && !(icon = trayIcon(pid)); ++i)
        QThread::msleep(100);
    Display* display = XOpenDisplay(nullptr);
    if (status != 0 || !icon || !display) {
        std::fprintf(stderr, "the app did not answer, or shows no tray icon\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    QThread::msleep(500);

    const double idle = residentMiB(pid);
    std::vector<double> idleOpens;
    for (int i = 0; i < opens; ++i)
        idleOpens.push_back(openMenu(display, *icon, 5000));
    std::printf("idle: resident %.0f MiB; tray menu opens in %s\n", idle,
                qPrintable(summary(idleOpens)));

    const QString socket =
        qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/keyloom.socket");
    std::vector<int> hanging;
    for (int i = 0; i < clients; ++i) {
        const int fd = connectTo(socket);
        const char request[] = "{\"version\":1,\"command\":\"list\"}\n";
        if (fd >= 0 && ::write(fd, request, sizeof request - 1) > 0)
            hanging.push_back(fd);
    }
    QElapsedTimer held;
    held.start();
    double highest = idle;
    std::vector<double> loadedOpens;
    while (held.elapsed() < holdSeconds * 1000 || int(loadedOpens.size()) < opens) {
        highest = std::max(highest, residentMiB(pid));
        if (int(loadedOpens.size()) < opens && held.elapsed() > 500)
            loadedOpens.push_back(openMenu(display, *icon, 5000));
        else
            QThread::msleep(100);
        if (held.elapsed() > (holdSeconds + 60) * 1000)
            break;
    }
    highest = std::max(highest, residentMiB(pid));
    std::printf("%zu clients that asked for the list and never read it, %.1f s: resident at most "
                "%.0f MiB; tray menu opens in %s\n",
                hanging.size(), double(held.elapsed()) / 1000, highest,
                qPrintable(summary(loadedOpens)));
    for (const int fd : hanging)
        ::close(fd);

    // Exports one after another (each reads the whole list over the socket) while the menu
    // opens.
    const QString exported =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/export.json");
    QProcess exports;
    exports.start(QStringLiteral("sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("n=0; while :; do \"$0\" export \"$1\" || exit 1; n=$((n+1)); "
                                  "echo $n >\"$1.count\"; done"),
                   keyloom, exported});
    exports.waitForStarted();
    QThread::msleep(500);
    std::vector<double> exportOpens;
    for (int i = 0; i < opens; ++i)
        exportOpens.push_back(openMenu(display, *icon, 5000));
    exports.kill();
    exports.waitForFinished();
    QFile counter(exported + QStringLiteral(".count"));
    const QByteArray done =
        counter.open(QIODevice::ReadOnly) ? counter.readAll().trimmed() : QByteArray("0");
    std::printf("while `keyloom export` runs again and again (%s exports of %.1f MB done): tray "
                "menu opens in %s\n",
                done.constData(), double(QFileInfo(exported).size()) / 1e6,
                qPrintable(summary(exportOpens)));

    run(keyloom, {QStringLiteral("quit")});
    if (!keyloomApp.waitForFinished(30000))
        keyloomApp.kill();
    XCloseDisplay(display);
    return 0;
}
