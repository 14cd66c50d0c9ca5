// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>

#include <memory>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_keyboard;
struct zwp_virtual_keyboard_manager_v1;
struct zwlr_data_control_manager_v1;
struct ext_data_control_manager_v1;
struct org_kde_kwin_fake_input;
class QSocketNotifier;

// A Wayland connection of our own beside Qt's, read from the Qt event loop on the main thread.
// It binds the first seat, the virtual-keyboard manager, KWin's fake input and the data-control
// manager (ext or wlroots) when the compositor offers them, and keeps the keymap of the seat's
// keyboard as the compositor sends it.
class WaylandConnection : public QObject
{
    Q_OBJECT
public:
    // Connects to $WAYLAND_DISPLAY (or `socketName`) and learns what the compositor offers;
    // nullptr when no compositor answers.
    static std::unique_ptr<WaylandConnection> open(const QByteArray& socketName = {});
    ~WaylandConnection() override;

    wl_display* display() const { return m_display; }
    wl_seat* seat() const { return m_seat; }
    zwp_virtual_keyboard_manager_v1* virtualKeyboardManager() const { return m_keyboards; }
    // The clipboard-manager protocol: the standard ext-data-control (wlroots 0.18 and later) when
    // offered, else wlroots' own zwlr-data-control; at most one of the two is set.
    ext_data_control_manager_v1* extDataControlManager() const { return m_extDataControl; }
    zwlr_data_control_manager_v1* dataControlManager() const
    {
        return m_extDataControl ? nullptr : m_dataControl;
    }
    bool hasDataControl() const { return m_extDataControl || m_dataControl; }
    // KWin offers it only to programs whose desktop file asks for it.
    org_kde_kwin_fake_input* fakeInput() const { return m_fakeInput; }
    bool isAlive() const { return m_display && !m_dead; }
    // Whether the compositor announced a global of this interface ("gtk_shell1"), bound or not.
    bool offers(const QByteArray& interface) const { return m_offered.contains(interface); }

    // The keymap (XKB text) of the seat's keyboard as the compositor last sent it, leaving out
    // keymaps we uploaded ourselves (their symbols section is named ownKeymapName); empty while
    // the seat has no keyboard.
    // Once a keymap that names its layout is known, keymaps that name none are left out too:
    // other programs' virtual keyboards (wtype) put such a scratch keymap of the keys they type
    // on the seat, and it stays there after them. (The first keymap is always taken: a
    // compositor may send the user's without names.)
    const QByteArray& seatKeymap() const { return m_seatKeymap; }
    static constexpr const char* ownKeymapName = "keyloom";
    // Whether XKB keymap text names a layout (name[Group1]="English (US)"), as every keymap made
    // from a keyboard's layout settings does.
    static bool namesLayout(const QByteArray& keymapText);

    // Sends every queued request. When the socket is full the rest goes out once it drains;
    // false when the compositor is gone or has left requests unread for too long.
    bool flush();
    // Waits (blocking, briefly) until the compositor has answered everything sent so far and
    // dispatches what it sent; for start-up only. False when the connection is gone.
    bool roundtrip();
    // Requests queued but not yet written because the compositor is not reading.
    bool isBacklogged() const { return m_backlogged; }

signals:
    void seatKeymapChanged();
    void disconnected();

private:
    explicit WaylandConnection(wl_display* display);
    void readEvents();
    void markDead();

    static void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, uint32_t name);
    static void onCapabilities(void* data, wl_seat* seat, uint32_t capabilities);
    static void onSeatName(void* data, wl_seat* seat, const char* name);
    static void onKeymap(void* data, wl_keyboard* keyboard, uint32_t format, int32_t fd,
                         uint32_t size);

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    uint32_t m_seatName = 0;
    wl_keyboard* m_keyboard = nullptr;
    zwp_virtual_keyboard_manager_v1* m_keyboards = nullptr;
    zwlr_data_control_manager_v1* m_dataControl = nullptr;
    ext_data_control_manager_v1* m_extDataControl = nullptr;
    org_kde_kwin_fake_input* m_fakeInput = nullptr;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QByteArray m_seatKeymap;
    QSet<QByteArray> m_offered;
    bool m_dead = false;
    bool m_backlogged = false;
    qint64 m_backloggedSince = 0;
};
