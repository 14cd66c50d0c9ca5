// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QPlainTextEdit>

// The snippet text editor. Qt lays out a paragraph as a whole, in time that grows faster than
// its length, so a snippet with a line of a megabyte would stall the app for minutes. This
// editor holds such a line as several paragraphs of at most chunkLength characters, marked as
// continuations of the one before; the view then lays out only the few that are in sight.
// text() joins them again, so the split never reaches the snippet. Return, paste, Backspace,
// Delete and copy treat a continuation mark as the nothing it stands for.
class SnippetTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int chunkLength = 1000;

    explicit SnippetTextEdit(QWidget* parent = nullptr);

    // Shows `text` afresh, with no undo history.
    void showText(const QString& text);
    // The text as the user sees it: line breaks as "\n", continuation marks dropped.
    QString text() const;

    // True when `block` continues the line of the block before it.
    static bool isContinuation(const QTextBlock& block);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    // Inserts `text` at the cursor, its long lines split into continued paragraphs.
    static void insertChunked(QTextCursor& cursor, const QString& text);
    QString textBetween(int from, int to) const;
};
