// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "library/Snippet.h"
#include "ui/CommandKeys.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QMenu;
class SnippetStore;
class TypingController;

// The tray menu: the grant item while synthetic input is impossible, "Stop Typing" while a
// delivery runs, the snippets, then the window commands and "Quit". The menu is built afresh
// each time it opens, and again while it is open when the store or the typing state changes, so
// it always shows the current list.
//
// The menu always fits its screen and reaches every snippet: the first ones (at most
// topLevelLimit, fewer on a short screen) are listed in order, the rest in "More Snippets" —
// directly when they fit one page (at most submenuLimit), else in pages of that size ("Snippets
// 21–50"), grouped again when the pages would not fit. Pages fill when they open. "More
// Snippets" ends with "Search All Snippets…", which opens the picker. Labels are cut to a
// readable width, the whole label in the tooltip. Ctrl+, and Ctrl+Q work while it is open.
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
        // Opens the picker; without it "Search All Snippets…" opens the snippet manager.
        std::function<void()> openPicker;
    };

    static constexpr int topLevelLimit = 20;
    static constexpr int submenuLimit = 30;

    MenuContent(SnippetStore& store, TypingController& typing, Actions actions,
                QObject* parent = nullptr);

    // Rebuilds `menu` whenever it is about to show (and live while visible).
    void attach(QMenu* menu);
    // Replaces the menu's items with the current content.
    void populate(QMenu* menu) const;

    static QString grantItemText();
    static QString moreItemText();
    static QString searchAllItemText();
    // The title of the submenu that holds snippets `first` to `last` (counted from 1).
    static QString pageItemText(qsizetype first, qsizetype last);
    // The widest a snippet label may be in `menu` before it is cut with "…".
    static int labelWidth(const QMenu* menu);

private:
    void refreshIfVisible();
    void fill(QMenu* menu) const;
    void addSnippetItem(QMenu* into, const QList<Snippet>& snippets, qsizetype i, int width) const;
    void addSnippetRange(QMenu* into, const QList<Snippet>& snippets, qsizetype from, qsizetype to,
                         int page, int fanout, int width) const;
    // How many rows the menu's screen has room for, fixed items aside.
    int snippetRowsThatFit(const QMenu* menu, int fixedRows) const;

    SnippetStore& m_store;
    TypingController& m_typing;
    Actions m_actions;
    QPointer<QMenu> m_menu;
    CommandKeys::MenuKeys* m_keys = nullptr;
};
