#include "app/MenuContent.h"
#include "library/Preferences.h"
#include "library/SnippetStore.h"
#include "support/FakeTypingEnvironment.h"
#include "typing/TypingController.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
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
