// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "picker/PickerView.h"
#include "library/Preferences.h"
#include "library/SnippetStore.h"
#include "picker/PickerModel.h"
#include "picker/PickerPanel.h"
#include "picker/PickerRow.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

Snippet snippet(const QString& title, const QString& text = {})
{
    return {QUuid::createUuid(), title, text.isEmpty() ? title + QStringLiteral(" body") : text};
}

class PickerViewTest : public ::testing::Test
{
protected:
    void open(const QList<Snippet>& snippets)
    {
        store.setSnippets(snippets);
        view = std::make_unique<PickerView>([this](const Snippet& s) { picks.append(s); },
                                            [this] { ++cancels; }, store);
        view->resize(380, 320);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(view->searchField(), Qt::Key(key), mods);
    }
    void type(const QString& query)
    {
        view->searchField()->clear();
        QTest::keyClicks(view->searchField(), query);
    }
    int rows() const { return view->list()->model()->rowCount(); }
    int highlightedRow() const
    {
        const QModelIndexList sel = view->list()->selectionModel()->selectedIndexes();
        return sel.size() == 1 ? sel.first().row() : -1;
    }

    QTemporaryDir dir;
    Preferences prefs{dir.filePath("Picker.json")};
    SnippetStore store{prefs};
    std::unique_ptr<PickerView> view;
    QList<Snippet> picks;
    int cancels = 0;
    const Snippet a = snippet("Alpha");
    const Snippet b = snippet("Bravo");
    const Snippet c = snippet("Charlie");
};

TEST_F(PickerViewTest, OpensFocusedOnTheSearchWithTheFirstMatchHighlighted)
{
    open({a, b, c});
    EXPECT_TRUE(view->searchField()->hasFocus());
    EXPECT_EQ(view->searchField()->placeholderText(), "Search snippets");
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(view->selection(), a.id);
    EXPECT_EQ(highlightedRow(), 0);
    key(Qt::Key_Return);
    EXPECT_EQ(picks, QList<Snippet>{a});
}

TEST_F(PickerViewTest, ArrowsMoveTheHighlightWithoutWrapping)
{
    open({a, b, c});
    const struct
    {
        int key;
        QUuid expected;
    } steps[] = {{Qt::Key_Up, a.id},
                 {Qt::Key_Down, b.id},
                 {Qt::Key_Down, c.id},
                 {Qt::Key_Down, c.id},
                 {Qt::Key_Up, b.id}};
    for (const auto& step : steps) {
        key(step.key);
        EXPECT_EQ(view->selection(), step.expected);
    }
    key(Qt::Key_Enter);
    EXPECT_EQ(picks, QList<Snippet>{b});
    EXPECT_EQ(cancels, 0);
}

TEST_F(PickerViewTest, EachQueryEditHighlightsTheFirstMatchAgain)
{
    open({a, b, snippet("Delta", "about the charlie case"), c});
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    type("CHAR"); // title or text, any case
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(highlightedRow(), 0);
    key(Qt::Key_Down);
    EXPECT_EQ(view->selection(), c.id);
    QTest::keyClick(view->searchField(), Qt::Key_L); // "CHARL": both still match
    EXPECT_EQ(highlightedRow(), 0);
    EXPECT_NE(view->selection(), c.id);

    type("Charlie");
    EXPECT_EQ(view->filtered().size(), 2);
    type("lie c"); // only the text of Delta
    ASSERT_EQ(rows(), 1);
    key(Qt::Key_Return);
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks.first().title, "Delta");
}

TEST_F(PickerViewTest, NoMatchLeavesOnlyEscape)
{
    open({a, b, c});
    EXPECT_FALSE(view->noMatchesLine()->isVisible());
    type("zzz");
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(view->selection(), std::nullopt);
    // A dimmed line says so instead of an empty list.
    EXPECT_TRUE(view->noMatchesLine()->isVisible());
    EXPECT_EQ(view->noMatchesLine()->text(), "No matches");
    EXPECT_EQ(view->noMatchesLine()->foregroundRole(), QPalette::PlaceholderText);
    type("br");
    EXPECT_FALSE(view->noMatchesLine()->isVisible());
    EXPECT_TRUE(view->list()->isVisible());
    type("zzz");
    for (int k : {Qt::Key_Return, Qt::Key_Down, Qt::Key_Up})
        key(k);
    key(Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(picks.isEmpty());
    EXPECT_EQ(view->searchField()->text(), "zzz");
    key(Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
}

TEST_F(PickerViewTest, CtrlDigitPicksOnlyRowsThatExistAndBadgesStopAtNine)
{
    QList<Snippet> twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.append(snippet(QStringLiteral("Snippet %1").arg(i)));
    open(twelve);
    ASSERT_EQ(rows(), 12);
    EXPECT_EQ(PickerRow::shortcutIndexFor(0), 1);
    EXPECT_EQ(PickerRow::shortcutIndexFor(8), 9);
    EXPECT_EQ(PickerRow::shortcutIndexFor(9), std::nullopt);
    EXPECT_EQ(PickerRow::badgeText(9), "Ctrl+9");

    key(Qt::Key_9, Qt::ControlModifier);
    EXPECT_EQ(picks, QList<Snippet>{twelve[8]});

    type("Snippet 1"); // 1, 10, 11, 12
    key(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(picks.last(), twelve[9]);

    picks.clear();
    type("Snippet 2"); // one row: Ctrl+3 is no shortcut here
    key(Qt::Key_3, Qt::ControlModifier);
    key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_TRUE(picks.isEmpty());
}

TEST_F(PickerViewTest, ClickOnTheEmptyMiddleOfARowPicksIt)
{
    open({a, b, c});
    QListView* list = view->list();
    const QRect rect = list->visualRect(list->model()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(picks, QList<Snippet>{c});
    EXPECT_TRUE(view->searchField()->hasFocus());
}

TEST_F(PickerViewTest, StoreChangesRerenderButKeepTheHighlightedId)
{
    open({a, b, c});
    key(Qt::Key_Down);
    store.setSnippets({c, b, a});
    EXPECT_EQ(view->selection(), b.id);
    EXPECT_EQ(highlightedRow(), 1);

    // The highlighted snippet is gone: Return falls back to the first match, Down starts there.
    store.setSnippets({c, a});
    EXPECT_EQ(view->selection(), b.id);
    key(Qt::Key_Down);
    EXPECT_EQ(view->selection(), c.id);
    store.setSnippets({a});
    key(Qt::Key_Return);
    EXPECT_EQ(picks, QList<Snippet>{a});
}

TEST_F(PickerViewTest, HighlightBelowTheVisibleRowsScrollsJustEnough)
{
    QList<Snippet> many;
    for (int i = 0; i < 40; ++i)
        many.append(snippet(QStringLiteral("Row %1").arg(i)));
    open(many);
    QListView* list = view->list();
    for (int i = 0; i < 20; ++i)
        key(Qt::Key_Down);
    const QRect viewport = list->viewport()->rect();
    const QRect row = list->visualRect(list->model()->index(20, 0));
    EXPECT_GE(row.top(), viewport.top());
    EXPECT_EQ(row.bottom(), viewport.bottom()); // the least scrolling: the row at the bottom edge
    for (int i = 0; i < 20; ++i)
        key(Qt::Key_Up);
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
}

TEST(PickerRow, PreviewShowsLineBreaksAndTabsOnTheWholeText)
{
    const Snippet s{QUuid::createUuid(), "Sig", QStringLiteral("a\r\nb\tc\rd\ne")};
    EXPECT_EQ(PickerRow(s, 1).previewLine(), QStringLiteral("a\u23CEb\u21E5c\u23CEd\u23CEe"));
}

TEST(PickerPanelTest, HasAOnePixelEdgeInTheMidColour)
{
    // Content that paints itself white everywhere, like the list over a white window.
    PickerPanel panel;
    auto* content = new QWidget(&panel);
    content->setAutoFillBackground(true);
    QPalette white = content->palette();
    white.setColor(QPalette::Window, Qt::white);
    content->setPalette(white);
    auto* layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    panel.resize(380, 320);
    const QImage shot = panel.grab().toImage();
    const QColor edge = panel.palette().color(QPalette::Mid);
    ASSERT_NE(edge, QColor(Qt::white));
    for (QPoint p : {QPoint(0, 0), QPoint(379, 0), QPoint(0, 319), QPoint(379, 319), QPoint(190, 0),
                     QPoint(0, 160), QPoint(379, 160), QPoint(190, 319)})
        EXPECT_EQ(shot.pixelColor(p).rgb(), edge.rgb()) << p.x() << "," << p.y();
    EXPECT_EQ(shot.pixelColor(1, 1).rgb(), QColor(Qt::white).rgb()) << "the edge is one pixel wide";
    EXPECT_EQ(content->geometry(), QRect(1, 1, 378, 318));
}

} // namespace
