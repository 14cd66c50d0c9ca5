// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "X11Session.h"

#include "support/EventLoopWait.h"

#include <QProcess>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <vector>

namespace {
Display* display()
{
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

QByteArray run(const QString& program, const QStringList& arguments, bool* ok = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForStarted(5000);
    QByteArray output;
    pumpUntil(
        [&] {
            output += process.readAllStandardOutput();
            return process.state() == QProcess::NotRunning;
        },
        20000);
    output += process.readAllStandardOutput();
    if (ok)
        *ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return output;
}
} // namespace

namespace X11Session {
QString keymapDump()
{
    return QString::fromUtf8(
        run(QStringLiteral("xkbcomp"), {"-xkb", qEnvironmentVariable("DISPLAY"), "-"}));
}

QStringList keysDown()
{
    char keys[32] = {};
    XQueryKeymap(display(), keys);
    QStringList down;
    for (int i = 0; i < 256; ++i) {
        if (keys[i / 8] & (1 << (i % 8)))
            down << QString::number(i);
    }
    return down;
}

bool capsLocked()
{
    XkbStateRec state{};
    XkbGetState(display(), XkbUseCoreKbd, &state);
    return state.locked_mods & LockMask;
}

void setCapsLock(bool locked)
{
    XkbLockModifiers(display(), XkbUseCoreKbd, LockMask, locked ? LockMask : 0);
    XSync(display(), False);
}

unsigned lockedModifiers()
{
    XkbStateRec state{};
    XkbGetState(display(), XkbUseCoreKbd, &state);
    return state.locked_mods;
}

void lockModifiers(unsigned mask, unsigned values)
{
    XkbLockModifiers(display(), XkbUseCoreKbd, mask, values);
    XSync(display(), False);
}

void lockGroup(int group)
{
    XkbLockGroup(display(), XkbUseCoreKbd, group);
    XSync(display(), False);
}

int lockedGroup()
{
    XkbStateRec state{};
    XkbGetState(display(), XkbUseCoreKbd, &state);
    return state.locked_group;
}

int bindEveryFreeKeycode()
{
    Display* x = display();
    auto freeKeycodes = [x] {
        std::vector<KeyCode> free;
        XkbDescPtr xkb = XkbGetMap(x, XkbKeySymsMask, XkbUseCoreKbd);
        if (!xkb)
            return free;
        for (int keycode = std::max<int>(xkb->min_key_code, 8); keycode <= xkb->max_key_code;
             ++keycode) {
            if (XkbKeyNumGroups(xkb, keycode) == 0)
                free.push_back(KeyCode(keycode));
        }
        XkbFreeKeyboard(xkb, 0, True);
        return free;
    };
    // A symbol no test types.
    KeySym symbol = XK_F35;
    for (KeyCode keycode : freeKeycodes())
        XChangeKeyboardMapping(x, keycode, 1, &symbol, 1);
    XSync(x, False);
    return int(freeKeycodes().size());
}

bool setLayout(const QStringList& arguments)
{
    bool ok = false;
    run(QStringLiteral("setxkbmap"), arguments, &ok);
    if (!ok)
        return false;
    // The server must really hold the layout now (a server that resets when its last client
    // leaves would have undone it).
    const qsizetype at = arguments.indexOf(QStringLiteral("-layout"));
    if (at < 0 || at + 1 >= arguments.size())
        return true;
    const QByteArray query = run(QStringLiteral("setxkbmap"), {"-query"});
    for (const QByteArray& line : query.split('\n')) {
        if (line.startsWith("layout:"))
            return line.mid(7).trimmed() == arguments[at + 1].toUtf8();
    }
    return false;
}
} // namespace X11Session
