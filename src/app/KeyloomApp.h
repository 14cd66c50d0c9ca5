// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QObject>

#include <functional>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class LoginItem;
class MenuContent;
class Preferences;
class SnippetStore;
class TypingController;
class QMenu;
class QMessageBox;
class QSystemTrayIcon;
class QWidget;

// The application's scenes: the tray item "Keyloom" with its menu, and the single windows
// "Snippets" (id "snippets") and "Keyloom Settings" (id "settings"), each made once and shown,
// raised and activated when asked for. Closing a window never quits. The windows show the store
// and the preferences handed in; the menu and the settings reach the system through the typing
// controller's environment.
class KeyloomApp : public QObject
{
    Q_OBJECT
public:
    KeyloomApp(SnippetStore& store, TypingController& typing, Preferences& defaults,
               std::shared_ptr<LoginItem> loginItem, QObject* parent = nullptr);
    ~KeyloomApp() override;

    // Where the hot keys come from, for the settings window (nothing shown when unset).
    void setHotKeyStatus(std::function<QString()> status) { m_hotKeyStatus = std::move(status); }

    // Shows the tray item; where the desktop has no tray, opens "Snippets" so the app is
    // reachable (the hot keys work either way) unless `openSnippetsWithoutTray` is false: an app
    // started for a command is reached through commands, and a window of its own would take
    // the focus from the window the command is meant for. Only the first call does anything.
    void start(bool openSnippetsWithoutTray = true);

    // What "Search All Snippets…" in the tray menu runs: opens the picker.
    void setPickerOpener(std::function<void()> open) { m_openPicker = std::move(open); }

    void openAppWindow(const QString& windowId);
    QWidget* window(const QString& windowId) const;
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    // Something the user should know once the app is up: a tray message (or a window that takes
    // no keyboard); kept until start() when the tray is not there yet.
    void showNotice(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A short non-modal message: the tray's balloon, or a small window where there is no tray.
    void showDeliveryFailure(const QString& reason);

private:
    QWidget* makeWindow(const QString& windowId);
    // Keeps the window's size and place in the preferences, under its id.
    void saveGeometry(QWidget* window);

    SnippetStore& m_store;
    TypingController& m_typing;
    Preferences& m_defaults;
    std::shared_ptr<LoginItem> m_loginItem;
    std::function<void()> m_openPicker;
    bool m_started = false;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_menu = nullptr;
    MenuContent* m_menuContent = nullptr;
    QPointer<QWidget> m_snippets;
    QPointer<QWidget> m_settings;
    std::function<QString()> m_hotKeyStatus;
    QPointer<QMessageBox> m_failureNotice;
    QStringList m_pendingNotices;
};
