// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "manager/SnippetTextEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

constexpr int chunk = SnippetTextEdit::chunkLength;

// A line of `length` characters with no space to break at.
QString longLine(int length, QChar c = u'x')
{
    return QString(length, c);
}

int continuations(const SnippetTextEdit& edit)
{
    int n = 0;
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
        n += SnippetTextEdit::isContinuation(b);
    return n;
}

void press(SnippetTextEdit& edit, Qt::Key key, const QString& text = {})
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&edit, &event);
}

} // namespace

TEST(SnippetTextEditTest, LongLinesAreHeldInPiecesAndReadBackWhole)
{
    const struct
    {
        const char* name;
        QString text;
        QString readBack;
        int continuations;
    } cases[] = {
        {"short lines", QStringLiteral("a\nb\tc\u00A0d"), QStringLiteral("a\nb\tc\u00A0d"), 0},
        {"a megabyte on one line", longLine(1'000'000), longLine(1'000'000), 999},
        {"line breaks of every form", QStringLiteral("a\r\nb\rc\u2029d"),
         QStringLiteral("a\nb\nc\nd"), 0},
        {"a long line between short ones", "top\n" + longLine(2 * chunk + 5) + "\nend",
         "top\n" + longLine(2 * chunk + 5) + "\nend", 2},
        // Never between the halves of a surrogate pair.
        {"emoji", QString(chunk - 1, u'x') + QStringLiteral("\U0001F600") + longLine(10),
         QString(chunk - 1, u'x') + QStringLiteral("\U0001F600") + longLine(10), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SnippetTextEdit edit;
        edit.showText(c.text);
        EXPECT_EQ(edit.text(), c.readBack);
        EXPECT_EQ(continuations(edit), c.continuations);
        EXPECT_FALSE(edit.document()->isUndoAvailable());
        for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
            EXPECT_FALSE(b.text().endsWith(QChar(0xD83D))) << "a pair was split";
    }
}

TEST(SnippetTextEditTest, EditingAcrossAPieceBoundaryActsOnTheCharacters)
{
    // "a…a" + "b…b" on one line, held as two pieces; the caret where they meet.
    const QString line = longLine(chunk, u'a') + longLine(10, u'b');
    const struct
    {
        const char* name;
        Qt::Key key;
        QString text;
        QString expected;
    } cases[] = {
        {"Backspace deletes the last a", Qt::Key_Backspace, {},
         longLine(chunk - 1, u'a') + longLine(10, u'b')},
        {"Delete deletes the first b", Qt::Key_Delete, {}, longLine(chunk, u'a') + longLine(9, u'b')},
        {"Return starts a new line", Qt::Key_Return, QStringLiteral("\r"),
         longLine(chunk, u'a') + u'\n' + longLine(10, u'b')},
        {"a letter is typed", Qt::Key_Z, QStringLiteral("z"),
         longLine(chunk, u'a') + u'z' + longLine(10, u'b')},
    };
    for (const auto& c : cases) {
        for (bool atEndOfFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (atEndOfFirst ? " (end of piece)" : " (start)"));
            SnippetTextEdit edit;
            edit.showText(line);
            ASSERT_EQ(continuations(edit), 1);
            QTextCursor cursor = edit.textCursor();
            cursor.setPosition(atEndOfFirst ? chunk : chunk + 1);
            edit.setTextCursor(cursor);
            press(edit, c.key, c.text);
            EXPECT_EQ(edit.text(), c.expected);
            // Undo and redo keep the pieces as they were.
            edit.undo();
            EXPECT_EQ(edit.text(), line);
            edit.redo();
            EXPECT_EQ(edit.text(), c.expected);
        }
    }
}

TEST(SnippetTextEditTest, CopyAndPasteCarryTheTextNotThePieces)
{
    struct Probe : SnippetTextEdit
    {
        using SnippetTextEdit::createMimeDataFromSelection;
        using SnippetTextEdit::insertFromMimeData;
    } edit;
    const QString line = longLine(chunk, u'a') + longLine(10, u'b');
    edit.showText(line);
    edit.selectAll();
    std::unique_ptr<QMimeData> copied(edit.createMimeDataFromSelection());
    EXPECT_EQ(copied->text(), line);

    // A long pasted line is split too; pasted line breaks stay line breaks, also in a piece
    // that continues a line.
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(chunk + 3);
    edit.setTextCursor(cursor);
    QMimeData pasted;
    pasted.setText("1\n" + longLine(3 * chunk, u'p') + "\r\n2");
    edit.insertFromMimeData(&pasted);
    const QString expected = longLine(chunk, u'a') + "bb1\n" + longLine(3 * chunk, u'p') +
                             "\n2" + longLine(8, u'b');
    EXPECT_EQ(edit.text(), expected);
    EXPECT_GE(continuations(edit), 3);
    edit.undo();
    EXPECT_EQ(edit.text(), line);
}
