// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "EscapeStopper.h"

#include "typing/TypingLog.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace {
// Escape with any combination of Caps Lock and Num Lock (Mod2).
constexpr uint16_t lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                     XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

struct Connection
{
    xcb_connection_t* xcb = nullptr;
    Display* display = nullptr;
    xcb_window_t root = 0;
};

Connection qtConnection()
{
    Connection c;
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return c;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return c;
    c.xcb = x11->connection();
    c.display = x11->display();
    if (c.xcb)
        c.root = xcb_setup_roots_iterator(xcb_get_setup(c.xcb)).data->root;
    return c;
}
} // namespace

EscapeStopper::EscapeStopper(std::function<void()> onEscape) : m_onEscape(std::move(onEscape))
{
    if (auto* app = QCoreApplication::instance())
        app->installNativeEventFilter(this);
}

EscapeStopper::~EscapeStopper()
{
    setActive(false);
    if (auto* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

void EscapeStopper::setActive(bool active)
{
    if (active == m_active)
        return;
    const Connection c = qtConnection();
    if (!c.xcb || !c.display)
        return;
    if (active) {
        m_keycode = XKeysymToKeycode(c.display, XK_Escape);
        if (!m_keycode)
            return;
        // Another program may own Escape; the grab then fails quietly and Escape stays theirs.
        for (uint16_t mods : lockVariants)
            xcb_grab_key(c.xcb, 0, c.root, mods, xcb_keycode_t(m_keycode), XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC);
    } else if (m_keycode) {
        for (uint16_t mods : lockVariants)
            xcb_ungrab_key(c.xcb, xcb_keycode_t(m_keycode), c.root, mods);
    }
    xcb_flush(c.xcb);
    m_active = active;
}

bool EscapeStopper::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_active || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    // Only the root grab's presses: Escape in one of our own menus (which grabs the keyboard
    // itself) closes that menu as usual.
    if (press->detail != m_keycode || press->event != qtConnection().root)
        return false;
    // A press of ours never reaches here: deliveries never type Escape.
    qCInfo(lcTyping) << "Escape pressed; stopping the delivery";
    if (m_onEscape)
        m_onEscape();
    return true;
}
