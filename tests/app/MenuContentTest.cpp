// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "app/MenuContent.h"
#include "library/Preferences.h"
#include "library/SnippetStore.h"
#include "support/FakeTypingEnvironment.h"
#include "typing/TypingController.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

struct Item
{
    QString text; // "-" for a separator
    QString shortcut;
};

class MenuContentTest : public ::testing::Test
{
protected:
    MenuContentTest()
        : prefs(dir.filePath("Keyloom.json")), store(prefs), typing(fake.environment())
    {
        store.setSnippets({});
    }

    MenuContent content(bool trusted = true)
    {
        return MenuContent(store, typing,
                           MenuContent::Actions{
                               [trusted] { return trusted; },
                               [this] { ++accessRequests; },
                               [this](const QString& id) { opened << id; },
                               [this] { ++quits; },
                               [this] { ++pickerOpenings; },
                           });
    }

    std::vector<Item> items(bool trusted = true)
    {
        QMenu menu;
        content(trusted).populate(&menu);
        std::vector<Item> out;
        for (QAction* a : menu.actions())
            out.push_back({a->isSeparator() ? QStringLiteral("-") : a->text(),
                           a->shortcut().toString(QKeySequence::PortableText)});
        return out;
    }

    static void expectItems(const std::vector<Item>& actual, const std::vector<Item>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(actual[i].text, expected[i].text);
            EXPECT_EQ(actual[i].shortcut, expected[i].shortcut);
        }
    }

    static Snippet snippet(const QString& title, const QString& text = {})
    {
        return {QUuid::createUuid(), title, text};
    }

    QTemporaryDir dir;
    Preferences prefs;
    SnippetStore store;
    FakeTypingEnvironment fake{VirtualClock::Mode::manual};
    TypingController typing;
    int accessRequests = 0;
    int quits = 0;
    int pickerOpenings = 0;
    QStringList opened;
};

const std::vector<Item> windowItems = {
    {"-", ""},          {"Manage Snippets\u2026", ""}, {"Settings\u2026", "Ctrl+,"}, {"-", ""},
    {"Quit", "Ctrl+Q"},
};

std::vector<Item> operator+(std::vector<Item> a, const std::vector<Item>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(MenuContentTest, WithoutSnippetsOnlyTheWindowCommandsRemain)
{
    expectItems(items(), windowItems);
}

TEST_F(MenuContentTest, TwelveSnippetsShowTheFirstNineChords)
{
    QList<Snippet> list;
    std::vector<Item> expected;
    for (int i = 1; i <= 12; ++i) {
        list << snippet(QStringLiteral("S%1").arg(i), i % 2 ? QStringLiteral("text") : QString());
        expected.push_back(
            {i % 2 ? QStringLiteral("S%1 (text)").arg(i) : QStringLiteral("S%1").arg(i),
             i <= 9 ? QStringLiteral("Ctrl+Alt+%1").arg(i) : QString()});
    }
    store.setSnippets(list);
    expectItems(items(), expected + windowItems);
}

TEST_F(MenuContentTest, UserTitlesShowVerbatim)
{
    // No mnemonic, no format expansion: what the user typed is what the menu shows.
    store.setSnippets({snippet("100% & more %1 %s", "a&b")});
    QMenu menu;
    content().populate(&menu);
    EXPECT_EQ(menu.actions().first()->text(), "100% && more %1 %s (a&&b)");
    EXPECT_EQ(menu.actions().first()->iconText(), "100% & more %1 %s (a&b)");
}

TEST_F(MenuContentTest, GrantItemAndStopTypingLeadTheMenu)
{
    store.setSnippets({snippet("One", "x")});
    fake.setHoldPrepare(true);
    typing.deliver(store.snippets().first());
    ASSERT_TRUE(typing.isTyping());

    expectItems(items(false), std::vector<Item>{{MenuContent::grantItemText(), ""},
                                                {"-", ""},
                                                {"Stop Typing", ""},
                                                {"-", ""},
                                                {"One (x)", "Ctrl+Alt+1"}} +
                                  windowItems);
    EXPECT_EQ(MenuContent::grantItemText(), "\u26A0\uFE0F Grant Accessibility Access\u2026");
}

TEST_F(MenuContentTest, ItemsRunTheirCommands)
{
    const Snippet first = snippet("One", "x");
    store.setSnippets({first});
    fake.setHoldPrepare(true);
    QMenu menu;
    MenuContent c = content(false);
    c.populate(&menu);
    auto find = [&](const QString& text) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->text() == text)
                return a;
        return nullptr;
    };

    find(MenuContent::grantItemText())->trigger();
    EXPECT_EQ(accessRequests, 1);

    find("One (x)")->trigger();
    EXPECT_TRUE(typing.isTyping());
    c.populate(&menu);
    find("Stop Typing")->trigger();
    EXPECT_FALSE(typing.isTyping());

    find("Manage Snippets\u2026")->trigger();
    find("Settings\u2026")->trigger();
    EXPECT_EQ(opened, (QStringList{"snippets", "settings"}));
    find("Quit")->trigger();
    EXPECT_EQ(quits, 1);
}

// Every snippet item under `menu`, in menu order, opening each submenu as a user would; and the
// tallest menu met on the way.
void collectSnippetItems(QMenu* menu, QList<QAction*>& items, int& tallest, int depth = 0)
{
    ASSERT_LE(depth, 4) << "too deep to reach by hand";
    tallest = std::max(tallest, menu->sizeHint().height());
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            emit a->menu()->aboutToShow();
            collectSnippetItems(a->menu(), items, tallest, depth + 1);
        } else if (a->data().isValid()) {
            items << a;
        }
    }
}

TEST_F(MenuContentTest, LongListsFitTheScreenAndReachEverySnippetInOrder)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (int count : {3, 40, 1'000, 10'000}) {
        SCOPED_TRACE(count);
        QList<Snippet> list;
        for (int i = 0; i < count; ++i)
            list << snippet(QStringLiteral("S%1").arg(i + 1));
        store.setSnippets(list);
        QMenu menu;
        MenuContent c = content();
        c.populate(&menu);

        QList<QAction*> topItems;
        QMenu* more = nullptr;
        for (QAction* a : menu.actions()) {
            if (a->menu())
                more = a->menu();
            else if (a->data().isValid())
                topItems << a;
        }
        EXPECT_LE(topItems.size(), MenuContent::topLevelLimit);
        if (count == 3)
            EXPECT_EQ(more, nullptr);
        else
            ASSERT_NE(more, nullptr);

        // Every snippet once, in order, the nine chords on the first nine wherever they are; no
        // menu on the way is taller than the screen or holds more than a page of snippets.
        QList<QAction*> snippetItems;
        int tallest = 0;
        collectSnippetItems(&menu, snippetItems, tallest);
        EXPECT_LE(tallest, screen.height());
        ASSERT_EQ(snippetItems.size(), count);
        for (int i = 0; i < snippetItems.size(); ++i) {
            ASSERT_EQ(snippetItems[i]->data().toUuid(), list[i].id) << i;
            ASSERT_EQ(snippetItems[i]->shortcut().toString(QKeySequence::PortableText),
                      i < 9 ? QStringLiteral("Ctrl+Alt+%1").arg(i + 1) : QString());
        }
        for (QMenu* sub : menu.findChildren<QMenu*>()) {
            int direct = 0;
            for (QAction* a : sub->actions())
                direct += a->data().isValid() ? 1 : 0;
            EXPECT_LE(direct, MenuContent::submenuLimit) << sub->title().toStdString();
        }
        if (count == 1'000) {
            QList<QMenu*> pages = more->findChildren<QMenu*>(QStringLiteral("snippetPage"),
                                                             Qt::FindDirectChildrenOnly);
            ASSERT_FALSE(pages.isEmpty());
            EXPECT_EQ(pages.first()->title(),
                      MenuContent::pageItemText(topItems.size() + 1, topItems.size() + 30));
            EXPECT_TRUE(pages.last()->title().endsWith(QStringLiteral("\u2013%1").arg(count)));
        }

        // The search stays at the end of "More Snippets"; the fixed items close the menu.
        if (more) {
            EXPECT_EQ(more->title(), MenuContent::moreItemText());
            QAction* search = more->actions().last();
            EXPECT_EQ(search->objectName(), QStringLiteral("searchAllSnippets"));
            search->trigger();
            EXPECT_EQ(pickerOpenings, 1);
            pickerOpenings = 0;
        }
        const QList<QAction*> actions = menu.actions();
        ASSERT_GE(actions.size(), 5);
        EXPECT_EQ(actions.last()->text(), QStringLiteral("Quit"));
        EXPECT_EQ(actions[actions.size() - 3]->text(), QStringLiteral("Settings\u2026"));
        EXPECT_EQ(actions[actions.size() - 4]->text(), QStringLiteral("Manage Snippets\u2026"));
        EXPECT_LE(menu.sizeHint().height(), screen.height());
        EXPECT_LE(menu.sizeHint().width(), screen.width() / 2);
    }
}

TEST_F(MenuContentTest, LongLabelsAreCutToAReadableWidthWithTheWholeTitleInTheTooltip)
{
    const QString longTitle = QString(360, u'x') + QStringLiteral(" <b>end</b>");
    store.setSnippets({snippet(longTitle), snippet("Two\nlines\tand a tab"), snippet("Short")});
    QMenu menu;
    MenuContent c = content();
    c.populate(&menu);
    const QList<QAction*> actions = menu.actions();
    const int width = MenuContent::labelWidth(&menu);
    EXPECT_LE(menu.fontMetrics().horizontalAdvance(actions[0]->text()), width);
    EXPECT_TRUE(actions[0]->text().endsWith(QChar(0x2026)));
    EXPECT_TRUE(actions[0]->toolTip().contains(longTitle.toHtmlEscaped()));
    EXPECT_EQ(actions[0]->shortcut().toString(QKeySequence::PortableText), "Ctrl+Alt+1");
    // One line, and a tab does not push the title into the shortcut column.
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Two\u23CElines\u21E5and a tab"));
    EXPECT_EQ(actions[2]->toolTip(), QStringLiteral("Short")) << "no tooltip of its own";
}

TEST_F(MenuContentTest, SettingsAndQuitKeysWorkWhileTheMenuIsOpen)
{
    store.setSnippets({snippet("One")});
    QMenu menu;
    MenuContent c = content();
    c.attach(&menu);
    for (auto [key, expectedOpened, expectedQuits] :
         {std::tuple{Qt::Key_Comma, QStringList{"settings"}, 0},
          std::tuple{Qt::Key_Q, QStringList{"settings"}, 1},
          std::tuple{Qt::Key_W, QStringList{"settings"}, 1}}) {
        menu.popup(QPoint(10, 10));
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(&menu, &press);
        EXPECT_EQ(opened, expectedOpened);
        EXPECT_EQ(quits, expectedQuits);
    }
    EXPECT_TRUE(menu.isVisible()) << "Ctrl+W means nothing to the menu";
    menu.hide();
}

TEST_F(MenuContentTest, AnOpenMenuIsRefreshedWithoutClosingItsWindow)
{
    // An emptied window shrinks to nothing and is unmapped; on X11 its keyboard grab goes with
    // it and the menu closes. A refresh of the open menu keeps its window on screen throughout.
    store.setSnippets({snippet("One", "x")});
    fake.setHoldPrepare(true);
    QMenu menu;
    MenuContent c = content();
    c.attach(&menu);
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(menu.windowHandle() && menu.windowHandle()->isVisible());
    int hidden = 0;
    QObject::connect(menu.windowHandle(), &QWindow::visibleChanged,
                     [&hidden](bool visible) { hidden += !visible; });

    typing.deliver(store.snippets().first()); // the menu gains "Stop Typing"
    store.setSnippets({snippet("One", "x"), snippet("Two")});
    QCoreApplication::processEvents();
    EXPECT_EQ(hidden, 0);
    EXPECT_TRUE(menu.isVisible());
    QStringList texts;
    for (QAction* a : menu.actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts.mid(0, 4), (QStringList{"Stop Typing", "-", "One (x)", "Two"}));
    EXPECT_EQ(menu.size(), menu.sizeHint()) << "fits its new items";
    typing.stop();
    menu.hide();
}

TEST_F(MenuContentTest, OpeningTheMenuShowsTheCurrentList)
{
    QMenu menu;
    MenuContent c = content();
    c.attach(&menu);
    store.setSnippets({snippet("Later")});
    emit menu.aboutToShow();
    EXPECT_EQ(menu.actions().first()->text(), "Later");
}

} // namespace
