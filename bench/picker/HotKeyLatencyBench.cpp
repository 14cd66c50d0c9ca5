// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// Time from a Ctrl+Alt+Space press, injected through the X server by another connection, to the
// picker panel holding the keyboard focus in its search field. Run inside an X session with a
// window manager: tests/e2e/xsession.sh bench_picker_hotkey_latency [presses]
#include "app/AppRoot.h"
#include "app/LiveSession.h"
#include "hotkeys/HotKeyCenter.h"
#include "library/Preferences.h"
#include "picker/PickerController.h"
#include "picker/PickerPanel.h"
#include "picker/PickerView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Lets the event loop run for `ms` milliseconds.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int presses = argc > 1 ? std::max(1, atoi(argv[1])) : 21;

    QTemporaryDir config;
    AppRoot root(std::make_unique<Preferences>(config.filePath(QStringLiteral("Keyloom.json"))),
                 liveDesktopSession(), nullptr);
    root.registerDefaultHotKeys();
    if (root.hotKeys().refs().isEmpty() || root.hotKeys().refs().first() != 1) {
        std::fprintf(stderr, "Ctrl+Alt+Space could not be grabbed\n");
        return 1;
    }

    Display* outside = XOpenDisplay(nullptr);
    if (!outside) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const KeyCode control = XKeysymToKeycode(outside, XK_Control_L);
    const KeyCode alt = XKeysymToKeycode(outside, XK_Alt_L);
    const KeyCode space = XKeysymToKeycode(outside, XK_space);

    PickerController& picker = root.picker();
    QElapsedTimer clock;
    qint64 focusedAt = -1;
    QObject::connect(&app, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
        PickerPanel* panel = picker.panel();
        if (focusedAt < 0 && panel && now && panel->isAncestorOf(now) &&
            now == panel->findChild<PickerView*>()->searchField())
            focusedAt = clock.nsecsElapsed();
    });

    std::vector<double> ms;
    double first = -1;
    for (int i = 0; i < presses; ++i) {
        XTestFakeKeyEvent(outside, control, True, CurrentTime);
        XTestFakeKeyEvent(outside, alt, True, CurrentTime);
        XSync(outside, False);
        wait(50);
        focusedAt = -1;
        clock.start();
        XTestFakeKeyEvent(outside, space, True, CurrentTime);
        XFlush(outside);
        QElapsedTimer limit;
        limit.start();
        while (focusedAt < 0 && limit.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        XTestFakeKeyEvent(outside, space, False, CurrentTime);
        XTestFakeKeyEvent(outside, alt, False, CurrentTime);
        XTestFakeKeyEvent(outside, control, False, CurrentTime);
        XSync(outside, False);
        if (focusedAt < 0) {
            std::fprintf(stderr, "press %d: the panel never took the focus\n", i + 1);
        } else if (i == 0) { // the first opening pays for fonts and styles once
            first = focusedAt / 1e6;
        } else {
            ms.push_back(focusedAt / 1e6);
        }
        wait(100);
        picker.close();
        wait(150);
    }
    XCloseDisplay(outside);
    if (ms.empty())
        return 1;
    std::sort(ms.begin(), ms.end());
    std::printf("hot key to focused picker: first opening %.2f ms; next %zu: median %.2f ms, "
                "min %.2f ms, max %.2f ms\n",
                first, ms.size(), ms[ms.size() / 2], ms.front(), ms.back());
    return 0;
}
