// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "ModifierWatch.h"

#include "X11Connection.h"

#include <QCoreApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#define explicit explicit_ // a field of xkb.h is named so
#include <xcb/xkb.h>
#undef explicit

namespace {
constexpr unsigned watched = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
} // namespace

ModifierWatch::ModifierWatch(const X11Connection& connection)
{
    Display* display = connection.display();
    // Events of our own connection never reach Qt's event loop.
    if (!display || connection.isOwnConnection() || !connection.hasXkb() ||
        !QCoreApplication::instance())
        return;
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &event, &error, &major, &minor))
        return;
    // Qt asks for these already; asking again only adds the details we need to the selection.
    constexpr unsigned long details = XkbModifierBaseMask | XkbModifierLatchMask;
    XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, details, details);
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) == Success)
        m_held = (state.base_mods | state.latched_mods) & watched;
    m_eventBase = event;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ModifierWatch::~ModifierWatch()
{
    if (m_eventBase >= 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

int ModifierWatch::listen(std::function<void()> listener)
{
    m_listeners.emplace(++m_lastToken, std::move(listener));
    return m_lastToken;
}

void ModifierWatch::unlisten(int token)
{
    m_listeners.erase(token);
}

bool ModifierWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (m_eventBase < 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != m_eventBase)
        return false;
    const auto* notify = static_cast<const xcb_xkb_state_notify_event_t*>(message);
    if (notify->xkbType != XCB_XKB_STATE_NOTIFY)
        return false;
    const unsigned held = (unsigned(notify->baseMods) | notify->latchedMods) & watched;
    if (held != m_held) {
        m_held = held;
        // A copy: a listener may stop listening (or start) while we call them.
        const auto listeners = m_listeners;
        for (const auto& [token, listener] : listeners) {
            if (m_listeners.contains(token))
                listener();
        }
    }
    return false; // Qt follows the keyboard state too
}
