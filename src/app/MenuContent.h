#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QMenu;
class SnippetStore;
class TypingController;

// The tray menu: the grant item while synthetic input is impossible, "Stop Typing" while a
// delivery runs, one item per snippet, then the window commands and "Quit". The menu is built
// afresh each time it opens, and again while it is open when the store or the typing state
// changes, so it always shows the current list.
class MenuContent : public QObject
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<bool()> isTrusted;
        std::function<void()> requestAccess;
        std::function<void(const QString& windowId)> openAppWindow;
        std::function<void()> quit;
    };

    MenuContent(SnippetStore& store, TypingController& typing, Actions actions,
                QObject* parent = nullptr);

    // Rebuilds `menu` whenever it is about to show (and live while visible).
    void attach(QMenu* menu);
    // Replaces the menu's items with the current content.
    void populate(QMenu* menu) const;

    static QString grantItemText();

private:
    void refreshIfVisible();

    SnippetStore& m_store;
    TypingController& m_typing;
    Actions m_actions;
    QPointer<QMenu> m_menu;
};
