// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "library/SnippetFilter.h"

#include <QStringList>
#include <gtest/gtest.h>

#include "QtPrinters.h"

namespace {

QStringList titles(const QList<Snippet>& list)
{
    QStringList out;
    for (const Snippet& s : list)
        out << s.title;
    return out;
}

Snippet make(const QString& title, const QString& text)
{
    return {QUuid::createUuid(), title, text};
}

TEST(FilterSnippets, MatchesTitleOrTextIgnoringCaseAndDiacriticsInInputOrder)
{
    SnippetFilter folds;
    const QList<Snippet> list{
        make("Crème brûlée", "recipe"),
        make("Address", "Hauptstraße 5\nBerlin"),
        make("Login", "jane@example.com\tsecret\r\n"),
        make("Résumé", "CV"),
        make("Ελληνικά", "Ωμέγα"),
        make("Greeting", "Привет, Ёжик"),
        make("Office", "ﬁle ligature"),
        make("Emoji", "👩‍💻 coder 🇫🇷"),
        make("Plain", "nothing special"),
        make("Zoo", "zebr xzeb zebrz"),
    };
    const struct
    {
        QString query;
        QStringList expected;
    } rows[] = {
        {"creme", {"Crème brûlée"}},
        {"CRÈME BRULEE", {"Crème brûlée"}},
        {"STRASSE", {"Address"}},
        {"straße", {"Address"}},
        {"É",
         {"Crème brûlée", "Address", "Login", "Résumé", "Greeting", "Office", "Emoji", "Plain",
          "Zoo"}},
        {"resume", {"Résumé"}},
        {"ελληνικα", {"Ελληνικά"}},
        {"ΩΜΕΓΑ", {"Ελληνικά"}},
        {"ежик", {"Greeting"}},
        {"file", {"Office"}},
        {"👩‍💻", {"Emoji"}},
        {"🇫🇷", {"Emoji"}},
        {"\n", {"Address", "Login"}},
        {"\t",
         {"Crème brûlée", "Address", "Login", "Résumé", "Ελληνικά", "Greeting", "Office", "Emoji",
          "Plain", "Zoo"}},
        {"  \t login \u00a0\u3000", {"Login"}},
        {"SECRET", {"Login"}},
        {"berlin", {"Address"}},
        {"zzz", {}},
        {"ebrz", {"Zoo"}},
        {"zebra", {}},
        {"\u0301", {}},
        {"e c", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.query.toStdString());
        QStringList expected = row.expected;
        // Input order, whatever order the row lists the titles in.
        std::sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
            return titles(list).indexOf(a) < titles(list).indexOf(b);
        });
        EXPECT_EQ(titles(folds.filter(row.query, list)), expected);
    }
}

TEST(FilterSnippets, BlankQueriesAndEmptyLists)
{
    SnippetFilter folds;
    const QList<Snippet> list{make("B", "x"), make("A", "y")};
    for (const QString& blank : {QString(), QString(" "), QString("\t \u00a0\u2003\t")}) {
        const QList<Snippet> all = folds.filter(blank, list);
        EXPECT_EQ(all, list);
    }
    EXPECT_TRUE(folds.filter("a", {}).isEmpty());
    EXPECT_TRUE(folds.filter(" ", {}).isEmpty());
}

// Folded forms are cached by id: an edited snippet with the same id must not match stale text.
TEST(FilterSnippets, EditedSnippetIsNotMatchedByItsOldText)
{
    SnippetFilter folds;
    Snippet s = make("Title", "apple");
    ASSERT_EQ(folds.filter("apple", {s}).size(), 1);

    s.text.replace("apple", "pear!"); // same length, edited in place after detaching
    EXPECT_TRUE(folds.filter("apple", {s}).isEmpty());
    EXPECT_EQ(folds.filter("PEAR", {s}).size(), 1);

    s.title = "Other";
    EXPECT_TRUE(folds.filter("title", {s}).isEmpty());
    EXPECT_EQ(folds.filter("other", {s}).size(), 1);

    // The same list object edited in place between two calls.
    QList<Snippet> list{make("A", "plum"), make("B", "fig")};
    EXPECT_EQ(titles(folds.filter("plum", list)), QStringList{"A"});
    list[1].text = "plum";
    EXPECT_EQ(titles(folds.filter("plum", list)), (QStringList{"A", "B"}));
    list.removeFirst();
    EXPECT_EQ(titles(folds.filter("plum", list)), QStringList{"B"});

    // Another snippet sharing the id (a copy, edited) gets its own answer.
    Snippet copy = s;
    copy.text = QString::fromUtf8("kiwi");
    EXPECT_EQ(titles(folds.filter("kiwi", {s, copy})), QStringList{"Other"});
    EXPECT_EQ(folds.filter("kiwi", {s, copy}).first().text, "kiwi");
}

TEST(Preview, ShowsBreaksAndShortensToEightCharacters)
{
    const struct
    {
        QString title, text, expected;
    } rows[] = {
        {"Prompt", "Summarize the last quarter's sales and highlight the top three regions.",
         "Prompt (Summariz...)"},
        {"Sig", "Hi\tyou\r\n", "Sig (Hi⇥you⏎)"},
        {"Prompt", "", "Prompt"},
        {"Prompt", "abcdefghi", "Prompt (abcdefgh...)"},
        {"Prompt", "abcdefgh", "Prompt (abcdefgh)"},
        {"T", "\t\n", "T (⇥⏎)"},
        {"T", "a\r\rb\n\r", "T (a⏎⏎b⏎⏎)"},
        {"", "text", " (text)"},
        {"", "", ""},
        // Characters are graphemes: combining marks, ZWJ sequences and flags count as one.
        {"G", "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301",
         "G (e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301)"},
        {"G",
         "👩‍💻👩‍💻👩‍💻👩‍💻🇫🇷🇫🇷🇫🇷🇫🇷🇩🇪",
         "G (👩‍💻👩‍💻👩‍💻👩‍💻🇫🇷🇫🇷🇫🇷🇫🇷...)"},
        {"G", "a🇫🇷🇩🇪🇫bcdefg", "G (a🇫🇷🇩🇪🇫bcde...)"},
        {"G", "日本語のテキストです", "G (日本語のテキスト...)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected.toStdString());
        EXPECT_EQ(preview(make(row.title, row.text)), row.expected);
    }
    EXPECT_EQ(visibleLineBreaks("a\r\nb\rc\nd\te"), "a⏎b⏎c⏎d⇥e");
}

} // namespace
