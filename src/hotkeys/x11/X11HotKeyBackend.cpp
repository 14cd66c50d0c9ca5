// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "X11HotKeyBackend.h"
#include "x11/QtXcbConnection.h"
#include "x11/XcbReply.h"

#include "hotkeys/HotKeysLog.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t xkNumLock = 0xff7f;
// The keyboard modifier bits of an event state; pointer buttons and the XKB group lie above.
constexpr uint16_t modifierBits = 0x00ff;
// Our own typing binds spare keycodes many times a second: wait for the mapping to settle.
constexpr int regrabDelayMs = 300;
// A press of a held chord this soon after the previous one is the key repeating (first repeat
// after the server's delay, usually 250–660 ms, then every few tens of milliseconds), not the
// user. Past it a press counts again, in case the release went astray.
constexpr xcb_timestamp_t repeatWindowMs = 1500;
// Unless a client asks for detectable auto-repeat (we do not change that setting of Qt's
// connection), the server repeats a held key as a release and a press at once. A press this
// soon after a release is such a pair: no hand lets go and presses again within it.
constexpr xcb_timestamp_t repeatPairMs = 20;

} // namespace

std::shared_ptr<X11HotKeyBackend> X11HotKeyBackend::create()
{
    const QtXcbConnection x11 = QtXcbConnection::get();
    if (!x11.connection)
        return nullptr;
    return std::make_shared<X11HotKeyBackend>(x11.connection, x11.root);
}

X11HotKeyBackend::X11HotKeyBackend(xcb_connection_t* connection, xcb_window_t root)
    : m_connection(connection), m_root(root)
{
    const char xkbName[] = "XKEYBOARD";
    auto xkb = own(xcb_query_extension_reply(
        m_connection, xcb_query_extension(m_connection, sizeof xkbName - 1, xkbName), nullptr));
    if (xkb && xkb->present)
        m_xkbEventBase = xkb->first_event;

    m_regrabTimer.setSingleShot(true);
    m_regrabTimer.setInterval(regrabDelayMs);
    connect(&m_regrabTimer, &QTimer::timeout, this, &X11HotKeyBackend::regrabIfMoved);
    loadKeyboard();
}

X11HotKeyBackend::~X11HotKeyBackend()
{
    if (qApp)
        qApp->removeNativeEventFilter(this);
}

void X11HotKeyBackend::installHandler(PressHandler handler)
{
    m_handler = std::move(handler);
    if (qApp)
        qApp->installNativeEventFilter(this);
}

uint16_t X11HotKeyBackend::xModifiers(const Chord& chord)
{
    uint16_t mask = 0;
    if (chord.has(Chord::control))
        mask |= XCB_MOD_MASK_CONTROL;
    if (chord.has(Chord::alt))
        mask |= XCB_MOD_MASK_1;
    if (chord.has(Chord::shift))
        mask |= XCB_MOD_MASK_SHIFT;
    if (chord.has(Chord::super))
        mask |= XCB_MOD_MASK_4;
    return mask;
}

void X11HotKeyBackend::grab(uint32_t id, const Chord& chord, Answer answer)
{
    answer(grabNow(id, chord));
}

bool X11HotKeyBackend::grabNow(uint32_t id, const Chord& chord)
{
    // Space and the digits are Latin-1 keysyms: their code is the character.
    Binding binding{id, chord.key, xModifiers(chord), 0};
    binding.keycode = keycodeFor(binding.keysym);
    if (binding.keycode == 0 || !grabVariants(binding.keycode, binding.modifiers))
        return false;
    m_bindings.push_back(binding);
    return true;
}

void X11HotKeyBackend::loadKeyboard()
{
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    m_minKeycode = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto mapping = own(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, m_minKeycode, uint8_t(count)),
        nullptr));
    m_keysyms.clear();
    m_keysymsPerKeycode = 0;
    if (mapping) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int n = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
        m_keysyms.assign(syms, syms + n);
        m_keysymsPerKeycode = mapping->keysyms_per_keycode;
    }

    m_numLockMask = 0;
    const xcb_keycode_t numLock = keycodeFor(xkNumLock);
    auto mods = own(xcb_get_modifier_mapping_reply(
        m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
    if (mods && numLock) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mods.get());
        const int perModifier = mods->keycodes_per_modifier;
        for (int mod = 0; mod < 8; ++mod) {
            for (int k = 0; k < perModifier; ++k) {
                if (codes[mod * perModifier + k] == numLock)
                    m_numLockMask = uint16_t(1u << mod);
            }
        }
    }
}

xcb_keycode_t X11HotKeyBackend::keycodeFor(uint32_t keysym) const
{
    if (m_keysymsPerKeycode <= 0)
        return 0;
    const int keycodes = int(m_keysyms.size()) / m_keysymsPerKeycode;
    // Column by column, like the server's own lookup: the unshifted symbol wins.
    for (int column = 0; column < m_keysymsPerKeycode; ++column) {
        for (int k = 0; k < keycodes; ++k) {
            if (m_keysyms[size_t(k * m_keysymsPerKeycode + column)] == keysym)
                return xcb_keycode_t(m_minKeycode + k);
        }
    }
    return 0;
}

std::vector<uint16_t> X11HotKeyBackend::lockVariants() const
{
    std::vector<uint16_t> variants{0, XCB_MOD_MASK_LOCK};
    if (m_numLockMask) {
        variants.push_back(m_numLockMask);
        variants.push_back(uint16_t(m_numLockMask | XCB_MOD_MASK_LOCK));
    }
    return variants;
}

bool X11HotKeyBackend::grabVariants(xcb_keycode_t keycode, uint16_t modifiers)
{
    std::vector<xcb_void_cookie_t> cookies;
    for (uint16_t variant : lockVariants()) {
        cookies.push_back(xcb_grab_key_checked(m_connection, 0, m_root, modifiers | variant,
                                               keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool refused = false;
    for (xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            refused = true; // BadAccess: another client holds this chord
            std::free(error);
        }
    }
    if (refused) {
        // Release the variants that did succeed: half a chord is no chord.
        ungrabVariants(keycode, modifiers);
        qCDebug(lcHotKeys) << "grab refused for keycode" << keycode;
    }
    return !refused;
}

void X11HotKeyBackend::ungrabVariants(xcb_keycode_t keycode, uint16_t modifiers)
{
    for (uint16_t variant : lockVariants())
        xcb_ungrab_key(m_connection, keycode, m_root, modifiers | variant);
    xcb_flush(m_connection);
}

void X11HotKeyBackend::regrabIfMoved()
{
    const uint16_t oldNumLock = m_numLockMask;
    const std::vector<uint16_t> oldVariants = lockVariants();
    loadKeyboard();
    const bool locksMoved = oldNumLock != m_numLockMask;
    std::vector<std::pair<Binding*, xcb_keycode_t>> moved;
    for (Binding& b : m_bindings) {
        const xcb_keycode_t keycode = keycodeFor(b.keysym);
        if (keycode != b.keycode || locksMoved)
            moved.emplace_back(&b, keycode);
    }
    // Release every old grab before taking the new ones: two chords may trade keys.
    for (const auto& [b, keycode] : moved) {
        if (b->keycode) {
            for (uint16_t variant : oldVariants)
                xcb_ungrab_key(m_connection, b->keycode, m_root, b->modifiers | variant);
        }
    }
    for (const auto& [b, keycode] : moved) {
        b->keycode = (keycode && grabVariants(keycode, b->modifiers)) ? keycode : 0;
        ++m_regrabCount;
        qCDebug(lcHotKeys) << "hot key" << b->id << "now on keycode" << b->keycode;
    }
    xcb_flush(m_connection);
}

bool X11HotKeyBackend::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;

    if (type == XCB_KEY_PRESS) {
        auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
        const uint16_t state =
            press->state & modifierBits & uint16_t(~(XCB_MOD_MASK_LOCK | m_numLockMask));
        for (Binding& b : m_bindings) {
            if (b.keycode && b.keycode == press->detail && b.modifiers == state) {
                // Holding a chord must not toggle the picker or restart a delivery over and over.
                const bool repeat =
                    b.held && (b.released ? press->time - b.lastRelease <= repeatPairMs
                                          : press->time - b.lastPress < repeatWindowMs);
                b.held = true;
                b.released = false;
                b.lastPress = press->time;
                // The press goes on to Qt, which takes its time as the moment of the user's last
                // action: the picker's window and its focus request carry that time, so window
                // managers that prevent focus stealing let it have the keyboard. The action runs
                // once Qt has seen the press. Nothing else of Qt's reacts to a press on the root.
                qCDebug(lcHotKeys) << "hot key" << b.id << "pressed at" << press->time
                                   << (repeat ? "(repeating)" : "");
                if (!repeat && m_handler) {
                    QMetaObject::invokeMethod(
                        this,
                        [this, id = b.id] {
                            if (m_handler)
                                m_handler(id);
                        },
                        Qt::QueuedConnection);
                }
                return false;
            }
        }
        return false;
    }
    if (type == XCB_KEY_RELEASE) {
        auto* release = reinterpret_cast<xcb_key_release_event_t*>(event);
        for (Binding& b : m_bindings) {
            // Ends the hold unless a press follows at once (the key repeating).
            if (b.keycode == release->detail) {
                b.released = true;
                b.lastRelease = release->time;
            }
        }
        return false;
    }
    if (type == XCB_MAPPING_NOTIFY) {
        auto* mapping = reinterpret_cast<xcb_mapping_notify_event_t*>(event);
        if (mapping->request != XCB_MAPPING_POINTER)
            m_regrabTimer.start();
        return false;
    }
    // XKB NewKeyboardNotify (0) and MapNotify (1); Qt needs them too.
    if (m_xkbEventBase && type == m_xkbEventBase) {
        const uint8_t xkbType = reinterpret_cast<const uint8_t*>(event)[1];
        if (xkbType == 0 || xkbType == 1)
            m_regrabTimer.start();
    }
    return false;
}
