// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "PasteChord.h"

#include "X11Connection.h"

#include <QJsonObject>

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace {

const QString ctrlV = QStringLiteral("ctrl+v");
const QString ctrlShiftV = QStringLiteral("ctrl+shift+v");
const QString shiftInsert = QStringLiteral("shift+insert");

// Terminal emulators: Ctrl+V is a control character there.
const QStringList terminals{
    QStringLiteral("gnome-terminal"), QStringLiteral("gnome-terminal-server"),
    QStringLiteral("tilix"),          QStringLiteral("terminator"),
    QStringLiteral("konsole"),        QStringLiteral("xfce4-terminal"),
    QStringLiteral("mate-terminal"),  QStringLiteral("lxterminal"),
    QStringLiteral("qterminal"),      QStringLiteral("sakura"),
    QStringLiteral("terminology"),    QStringLiteral("guake"),
    QStringLiteral("tilda"),          QStringLiteral("alacritty"),
    QStringLiteral("kitty"),          QStringLiteral("wezterm"),
    QStringLiteral("org.wezfurlong.wezterm"), QStringLiteral("foot"),
    QStringLiteral("st"),             QStringLiteral("st-256color"),
    QStringLiteral("kgx"),            QStringLiteral("org.gnome.console"),
    QStringLiteral("org.gnome.ptyxis"), QStringLiteral("ptyxis"),
    QStringLiteral("cool-retro-term"), QStringLiteral("deepin-terminal"),
    QStringLiteral("roxterm"),        QStringLiteral("lilyterm"),
    QStringLiteral("x-terminal-emulator"), QStringLiteral("vte-test"),
};
// Terminals that paste the PRIMARY selection on Shift+Insert and have no Ctrl+Shift+V.
const QStringList primaryTerminals{QStringLiteral("xterm"), QStringLiteral("uxterm"),
                                   QStringLiteral("urxvt"), QStringLiteral("rxvt"),
                                   QStringLiteral("urxvt-unicode"), QStringLiteral("rxvt-unicode")};

QString normalized(QString chord)
{
    return chord.remove(QLatin1Char(' ')).toLower();
}

TypingEnvironment::PasteGesture gestureOf(const QString& chord)
{
    TypingEnvironment::PasteGesture gesture;
    if (chord == ctrlShiftV) {
        gesture.keystroke =
            Keystroke::key(Keystroke::vKey, Keystroke::controlFlag | Keystroke::shiftFlag);
    } else if (chord == shiftInsert) {
        gesture.keystroke = Keystroke::key(Keystroke::insertKey, Keystroke::shiftFlag);
        gesture.usesPrimary = true;
    }
    return gesture;
}

} // namespace

TypingEnvironment::PasteGesture pasteGestureFor(const QString& instanceName,
                                                const QString& className,
                                                const QHash<QString, QString>& userChords)
{
    const QString names[] = {instanceName.toLower(), className.toLower()};
    const bool terminal = std::any_of(std::begin(names), std::end(names), [](const QString& name) {
        return primaryTerminals.contains(name) || terminals.contains(name);
    });
    const auto chosen = [&]() {
        for (const QString& name : names) {
            if (!name.isEmpty() && userChords.contains(name))
                return gestureOf(userChords.value(name));
        }
        for (const QString& name : names) {
            if (primaryTerminals.contains(name))
                return gestureOf(shiftInsert);
        }
        return gestureOf(terminal ? ctrlShiftV : ctrlV);
    };
    TypingEnvironment::PasteGesture gesture = chosen();
    gesture.terminal = terminal;
    return gesture;
}

QHash<QString, QString> userPasteChords(const QJsonValue& value)
{
    QHash<QString, QString> chords;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString chord = normalized(it.value().toString());
        if (chord == ctrlV || chord == ctrlShiftV || chord == shiftInsert)
            chords.insert(it.key().toLower(), chord);
    }
    return chords;
}

namespace {
Window activeWindow(Display* display)
{
    Window window = None;
    // The window manager's active window first; the input focus where it names none.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data) {
        if (count == 1 && format == 32)
            window = *reinterpret_cast<Window*>(data);
        XFree(data);
    }
    if (window == None) {
        int revert = 0;
        XGetInputFocus(display, &window, &revert);
        if (window == PointerRoot || window == DefaultRootWindow(display))
            window = None;
    }
    return window;
}
} // namespace

quint64 activeWindowId(const X11Connection& connection)
{
    Display* display = connection.display();
    if (!display)
        return 0;
    XErrorTrap trap(display);
    const Window window = activeWindow(display);
    trap.sync();
    return window;
}

quint64 inputFocus(const X11Connection& connection)
{
    Display* display = connection.display();
    if (!display)
        return 0;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus;
}

bool sameClient(const X11Connection& connection, quint64 one, quint64 other)
{
    Display* display = connection.display();
    if (!display || one <= PointerRoot || other <= PointerRoot)
        return false;
    const quint64 mask = xcb_get_setup(XGetXCBConnection(display))->resource_id_mask;
    return (one & ~mask) == (other & ~mask);
}

QPair<QString, QString> focusedWindowClass(const X11Connection& connection)
{
    Display* display = connection.display();
    if (!display)
        return {};
    XErrorTrap trap(display);
    Window window = activeWindow(display);
    for (int depth = 0; window != None && window != PointerRoot && depth < 16; ++depth) {
        XClassHint hint{};
        if (XGetClassHint(display, window, &hint)) {
            QPair<QString, QString> names{QString::fromLocal8Bit(hint.res_name),
                                          QString::fromLocal8Bit(hint.res_class)};
            XFree(hint.res_name);
            XFree(hint.res_class);
            return names;
        }
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        if (parent == root)
            break;
        window = parent;
    }
    trap.sync();
    return {};
}
