// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "picker/PickerSelection.h"

#include <gtest/gtest.h>

namespace {

Snippet snippet(const QString& title)
{
    return {QUuid::createUuid(), title, title + QStringLiteral(" body")};
}

QStringList titles(const QList<Snippet>& snippets)
{
    QStringList result;
    for (const Snippet& s : snippets)
        result.append(s.title);
    return result;
}

class PickerSelectionTest : public ::testing::Test
{
protected:
    void SetUp() override { picks.setSnippets({alpha, bravo, alps, charlie}); }

    QString selected() const
    {
        const int i = picks.selectedIndex();
        return i < 0 ? QString() : picks.matches().at(i).title;
    }

    const Snippet alpha = snippet("Alpha");
    const Snippet bravo = snippet("Bravo");
    const Snippet alps = snippet("Alps");
    const Snippet charlie = snippet("Charlie");
    SnippetFilter filter;
    PickerSelection picks{filter};
};

TEST_F(PickerSelectionTest, ArrowsMoveWithinTheMatchesAndStopAtTheEnds)
{
    struct Step
    {
        int delta;
        const char* expected;
    };
    picks.setQuery(QStringLiteral("al"));
    ASSERT_EQ(titles(picks.matches()), (QStringList{"Alpha", "Alps"}));
    EXPECT_EQ(picks.selection(), std::nullopt);
    // With nothing highlighted, Up and Down both start at the first match.
    const Step steps[] = {{-1, "Alpha"}, {+1, "Alps"}, {+1, "Alps"}, {-1, "Alpha"}, {-1, "Alpha"}};
    for (const Step& step : steps) {
        picks.moveSelection(step.delta);
        EXPECT_EQ(selected(), QString::fromLatin1(step.expected));
    }
    picks.setQuery(QStringLiteral("zzz"));
    picks.moveSelection(+1);
    EXPECT_EQ(picks.submitted(), std::nullopt);
    EXPECT_EQ(picks.shortcut(0), std::nullopt);
}

TEST_F(PickerSelectionTest, ReturnPicksTheHighlightElseTheFirstMatch)
{
    picks.setQuery(QStringLiteral("al"));
    EXPECT_EQ(picks.submitted(), alpha) << "nothing highlighted";
    picks.setSelection(alps.id);
    EXPECT_EQ(picks.submitted(), alps);
    picks.setSelection(bravo.id); // not among the matches
    EXPECT_EQ(picks.submitted(), alpha);
}

TEST_F(PickerSelectionTest, HighlightFollowsItsSnippetWhenTheListChanges)
{
    picks.setQuery(QStringLiteral("a"));
    picks.setSelection(charlie.id);
    picks.setSnippets({charlie, alpha});
    EXPECT_EQ(picks.selectedIndex(), 0);
    picks.setSnippets({alpha});
    EXPECT_EQ(picks.selectedIndex(), -1);
    EXPECT_EQ(picks.selection(), charlie.id) << "kept by id until a new highlight";
}

TEST_F(PickerSelectionTest, ShortcutsReachTheFirstNineMatchesOnly)
{
    QList<Snippet> many;
    for (int i = 0; i < 12; ++i)
        many.append(snippet(QStringLiteral("Item %1").arg(i)));
    picks.setSnippets(many);
    EXPECT_EQ(picks.shortcut(0), many.at(0));
    EXPECT_EQ(picks.shortcut(8), many.at(8));
    EXPECT_EQ(picks.shortcut(9), std::nullopt);
    EXPECT_EQ(picks.shortcut(-1), std::nullopt);
}

} // namespace
