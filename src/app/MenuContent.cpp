// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "MenuContent.h"

#include "library/SnippetFilter.h"
#include "library/SnippetStore.h"
#include "typing/TypingController.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace {

// QMenu reads "&" as a mnemonic marker; user content must show exactly as typed.
QString verbatim(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Shortcut hints only: the chords themselves are global grabs, so the actions must not also
// claim them as application shortcuts.
void showShortcut(QAction* action, const QKeySequence& keys)
{
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetShortcut);
}

// Labels longer than this are cut before they are measured: a title may be any length, and
// measuring a megabyte of text would stall the menu.
constexpr qsizetype measuredCharacters = 1000;

// One line for the menu: line breaks and tabs shown as symbols (a tab would otherwise split
// the label from its shortcut column).
QString menuLine(const QString& label)
{
    return visibleLineBreaks(label.left(measuredCharacters));
}

// Rich text so that a title that looks like markup still shows as typed.
QString tooltipFor(const QString& label)
{
    QString shown = label.left(measuredCharacters);
    if (shown.size() < label.size())
        shown += QChar(0x2026);
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(shown.toHtmlEscaped());
}

QScreen* menuScreen(const QMenu* menu)
{
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    return menu->screen() ? menu->screen() : QGuiApplication::primaryScreen();
}

} // namespace

MenuContent::MenuContent(SnippetStore& store, TypingController& typing, Actions actions,
                         QObject* parent)
    : QObject(parent), m_store(store), m_typing(typing), m_actions(std::move(actions))
{
    connect(&m_store, &SnippetStore::snippetsChanged, this, &MenuContent::refreshIfVisible);
    connect(&m_typing, &TypingController::isTypingChanged, this, &MenuContent::refreshIfVisible);
}

QString MenuContent::grantItemText()
{
    return tr("\u26A0\uFE0F Grant Accessibility Access\u2026");
}

QString MenuContent::moreItemText()
{
    return tr("More Snippets");
}

QString MenuContent::searchAllItemText()
{
    return tr("Search All Snippets\u2026");
}

int MenuContent::labelWidth(const QMenu* menu)
{
    const int readable = menu->fontMetrics().averageCharWidth() * 45;
    const QScreen* screen = menuScreen(menu);
    return screen ? std::min(readable, screen->availableGeometry().width() / 3) : readable;
}

int MenuContent::snippetRowsThatFit(const QMenu* menu, int fixedRows) const
{
    const QScreen* screen = menuScreen(menu);
    if (!screen)
        return topLevelLimit;
    // The height of one text row as the style draws it; separators are counted as rows too,
    // which leaves a little spare room.
    QStyleOptionMenuItem option;
    option.initFrom(menu);
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.text = QStringLiteral("Xg");
    const QFontMetrics& metrics = menu->fontMetrics();
    const int row = std::max(1, menu->style()
                                    ->sizeFromContents(QStyle::CT_MenuItem, &option,
                                                       QSize(metrics.horizontalAdvance(option.text),
                                                             metrics.height()),
                                                       menu)
                                    .height());
    const int frame = 2 * (menu->style()->pixelMetric(QStyle::PM_MenuVMargin, nullptr, menu) +
                           menu->style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, menu));
    const int rows = (screen->availableGeometry().height() - frame) / row;
    return std::max(0, rows - fixedRows);
}

void MenuContent::attach(QMenu* menu)
{
    m_menu = menu;
    menu->setToolTipsVisible(true);
    menu->setAccessibleName(tr("Keyloom")); // what a screen reader calls the menu
    if (!m_keys) {
        auto open = m_actions.openAppWindow;
        auto quit = m_actions.quit;
        m_keys = new CommandKeys::MenuKeys(
            {[open] {
                 if (open)
                     open(QStringLiteral("settings"));
             },
             [quit] {
                 if (quit)
                     quit();
             }},
            this);
    }
    m_keys->watch(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { populate(menu); });
}

void MenuContent::refreshIfVisible()
{
    // Queued: the change may come from one of this menu's own actions, which must not be
    // deleted while it runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_menu && m_menu->isVisible())
                populate(m_menu);
        },
        Qt::QueuedConnection);
}

QString MenuContent::pageItemText(qsizetype first, qsizetype last)
{
    return tr("Snippets %1\u2013%2").arg(first).arg(last);
}

void MenuContent::addSnippetItem(QMenu* into, const QList<Snippet>& snippets, qsizetype i,
                                 int width) const
{
    const Snippet& snippet = snippets.at(i);
    const QString label = preview(snippet);
    const QString line = menuLine(label);
    const QString shown = into->fontMetrics().elidedText(line, Qt::ElideRight, width);
    TypingController* typing = &m_typing;
    QAction* item =
        into->addAction(verbatim(shown), into, [typing, snippet] { typing->deliver(snippet); });
    item->setData(snippet.id);
    if (shown != label)
        item->setToolTip(tooltipFor(label));
    if (i < 9)
        showShortcut(item, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key(Qt::Key_1 + i)));
}

void MenuContent::addSnippetRange(QMenu* into, const QList<Snippet>& snippets, qsizetype from,
                                  qsizetype to, int page, int fanout, int width) const
{
    const qsizetype count = to - from;
    if (count <= page) {
        for (qsizetype i = from; i < to; ++i)
            addSnippetItem(into, snippets, i, width);
        return;
    }
    // The smallest chunk (a page times a power of the fan-out) that needs no more submenus than
    // fit on the screen.
    qsizetype chunk = page;
    while ((count + chunk - 1) / chunk > fanout)
        chunk *= fanout;
    QPointer<const MenuContent> self(this);
    for (qsizetype start = from; start < to; start += chunk) {
        const qsizetype end = std::min(to, start + chunk);
        auto* sub = new QMenu(pageItemText(start + 1, end), into);
        sub->setObjectName(QStringLiteral("snippetPage"));
        sub->setAccessibleName(sub->title());
        sub->setToolTipsVisible(true);
        if (m_keys)
            m_keys->watch(sub);
        into->addMenu(sub);
        connect(sub, &QMenu::aboutToShow, sub,
                [self, sub, snippets, start, end, page, fanout, width] {
                    if (self && sub->actions().isEmpty())
                        self->addSnippetRange(sub, snippets, start, end, page, fanout, width);
                });
    }
}

void MenuContent::populate(QMenu* menu) const
{
    // The old items go once the new ones are in: an open menu left without items for a moment
    // closes itself (a delivery starting or the list changing while the tray menu is open).
    const QList<QAction*> previous = menu->actions();
    // The previous "More Snippets" submenu belongs to the menu, not to its action.
    for (QMenu* old : menu->findChildren<QMenu*>(QStringLiteral("moreSnippets"),
                                                 Qt::FindDirectChildrenOnly))
        old->deleteLater();

    int fixedRows = 5; // separator, "Manage Snippets…", "Settings…", separator, "Quit"
    if (m_actions.isTrusted && !m_actions.isTrusted()) {
        auto requestAccess = m_actions.requestAccess;
        menu->addAction(grantItemText(), menu, [requestAccess] {
            if (requestAccess)
                requestAccess();
        });
        menu->addSeparator();
        fixedRows += 2;
    }

    if (m_typing.isTyping()) {
        TypingController* typing = &m_typing;
        menu->addAction(tr("Stop Typing"), menu, [typing] { typing->stop(); });
        menu->addSeparator();
        fixedRows += 2;
    }

    const QList<Snippet>& snippets = m_store.snippets();
    const qsizetype count = snippets.size();
    // The top level keeps room for the "More Snippets" row when the list needs it.
    const int fitting = snippetRowsThatFit(menu, fixedRows);
    qsizetype topLevel = std::min<qsizetype>(count, std::min(topLevelLimit, fitting));
    if (topLevel < count)
        topLevel = std::min<qsizetype>(topLevel, std::max(0, fitting - 1));
    const int width = labelWidth(menu);
    for (qsizetype i = 0; i < topLevel; ++i)
        addSnippetItem(menu, snippets, i, width);

    if (topLevel < count) {
        auto* more = new QMenu(moreItemText(), menu);
        more->setObjectName(QStringLiteral("moreSnippets"));
        more->setAccessibleName(more->title());
        more->setToolTipsVisible(true);
        if (m_keys)
            m_keys->watch(more);
        menu->addMenu(more);
        // Every further snippet is in here: directly when they fit one page, else in pages (and
        // pages of pages), each filled when it opens. The search row and its separator stay.
        const int fitting = std::max(2, snippetRowsThatFit(more, 2));
        const int page = std::min(submenuLimit, fitting);
        addSnippetRange(more, snippets, topLevel, count, page, fitting, width);
        more->addSeparator();
        auto pick = m_actions.openPicker;
        auto open = m_actions.openAppWindow;
        QAction* search = more->addAction(searchAllItemText(), more, [pick, open] {
            if (pick)
                pick();
            else if (open)
                open(QStringLiteral("snippets"));
        });
        search->setObjectName(QStringLiteral("searchAllSnippets"));
        showShortcut(search, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space));
    }
    menu->addSeparator();

    auto open = m_actions.openAppWindow;
    menu->addAction(tr("Manage Snippets\u2026"), menu, [open] {
        if (open)
            open(QStringLiteral("snippets"));
    });
    QAction* settings = menu->addAction(tr("Settings\u2026"), menu, [open] {
        if (open)
            open(QStringLiteral("settings"));
    });
    showShortcut(settings, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    menu->addSeparator();

    auto quit = m_actions.quit;
    QAction* quitItem = menu->addAction(tr("Quit"), menu, [quit] {
        if (quit)
            quit();
    });
    showShortcut(quitItem, QKeySequence(Qt::CTRL | Qt::Key_Q));

    for (QAction* action : previous) {
        menu->removeAction(action);
        if (action->parent() == menu)
            delete action;
    }
}
