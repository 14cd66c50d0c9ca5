#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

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

    // Shows the tray item; where the desktop has no tray, opens "Snippets" so the app is
    // reachable (the hot keys work either way). Only the first call does anything.
    void start();

    void openAppWindow(const QString& windowId);
    QWidget* window(const QString& windowId) const;
    QSystemTrayIcon* trayIcon() const { return m_tray; }

    // A short non-modal message: the tray's balloon, or a small window where there is no tray.
    void showDeliveryFailure(const QString& reason);

private:
    QWidget* makeWindow(const QString& windowId);

    SnippetStore& m_store;
    TypingController& m_typing;
    Preferences& m_defaults;
    std::shared_ptr<LoginItem> m_loginItem;
    bool m_started = false;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_menu = nullptr;
    MenuContent* m_menuContent = nullptr;
    QPointer<QWidget> m_snippets;
    QPointer<QWidget> m_settings;
    QPointer<QMessageBox> m_failureNotice;
};
