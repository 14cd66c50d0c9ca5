#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class MenuContent;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The application's scenes: the tray item "Keyloom" with its menu, and the single windows
// "Snippets" (id "snippets") and "Keyloom Settings" (id "settings"), each made once and shown,
// raised and activated when asked for. Closing a window never quits.
class KeyloomApp : public QObject
{
    Q_OBJECT
public:
    explicit KeyloomApp(QObject* parent = nullptr);
    ~KeyloomApp() override;

    // Shows the tray item; where the desktop has no tray, opens "Snippets" so the app is
    // reachable (the hot keys work either way) unless `openSnippetsWithoutTray` is false: an app
    // started for a command is reached through commands, and a window of its own would take
    // the focus from the window the command is meant for.
    void start(bool openSnippetsWithoutTray = true);

    void openAppWindow(const QString& windowId);
    QWidget* window(const QString& windowId) const;
    QSystemTrayIcon* trayIcon() const { return m_tray; }

private:
    QWidget* makeWindow(const QString& windowId);

    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_menu = nullptr;
    MenuContent* m_menuContent = nullptr;
    QPointer<QWidget> m_snippets;
    QPointer<QWidget> m_settings;
};
