// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "manager/SnippetTextEdit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

constexpr int continuationProperty = QTextFormat::UserProperty + 1;

QTextBlockFormat lineStart()
{
    return QTextBlockFormat();
}

QTextBlockFormat continuation()
{
    QTextBlockFormat format;
    format.setProperty(continuationProperty, true);
    return format;
}

// Where a chunk of `line` starting at `from` ends: chunkLength characters on, moved back to
// just after a space when one is near, and never inside a surrogate pair or before a mark.
qsizetype chunkEnd(QStringView line, qsizetype from)
{
    qsizetype end = from + SnippetTextEdit::chunkLength;
    if (end >= line.size())
        return line.size();
    for (qsizetype i = end; i > end - 80; --i) {
        if (line[i - 1] == u' ')
            return i;
    }
    while (end > from + 1 && (line[end].isLowSurrogate() || line[end].isMark()))
        --end;
    return end;
}

} // namespace

SnippetTextEdit::SnippetTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

bool SnippetTextEdit::isContinuation(const QTextBlock& block)
{
    return block.blockFormat().boolProperty(continuationProperty);
}

void SnippetTextEdit::insertChunked(QTextCursor& cursor, const QString& text)
{
    // Every character that a document takes as a paragraph break starts a new line here too;
    // the pieces handed to insertText() hold none, so it never copies a continuation mark.
    const auto isBreak = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) ||
               c == QChar(0xFDD1);
    };
    qsizetype lineBegin = 0;
    while (true) {
        qsizetype lineEnd = lineBegin;
        while (lineEnd < text.size() && !isBreak(text[lineEnd]))
            ++lineEnd;
        const QStringView line = QStringView(text).mid(lineBegin, lineEnd - lineBegin);
        for (qsizetype from = 0; from < line.size();) {
            const qsizetype end = chunkEnd(line, from);
            if (from > 0)
                cursor.insertBlock(continuation());
            cursor.insertText(line.mid(from, end - from).toString());
            from = end;
        }
        if (lineEnd == text.size())
            break;
        cursor.insertBlock(lineStart());
        lineBegin = lineEnd + 1;
        if (text[lineEnd] == u'\r' && lineBegin < text.size() && text[lineBegin] == u'\n')
            ++lineBegin; // "\r\n" is one break
    }
}

void SnippetTextEdit::showText(const QString& text)
{
    QTextDocument* doc = document();
    doc->setUndoRedoEnabled(false);
    clear();
    QTextCursor cursor(doc);
    // One edit: the view then lays out only the paragraphs it shows.
    cursor.beginEditBlock();
    cursor.setBlockFormat(lineStart());
    insertChunked(cursor, text);
    cursor.endEditBlock();
    doc->setUndoRedoEnabled(true);
    moveCursor(QTextCursor::Start);
}

QString SnippetTextEdit::textBetween(int from, int to) const
{
    QString out;
    const QTextDocument* doc = document();
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (block.position() > from && !isContinuation(block))
            out += u'\n';
        const int start = std::max(from, block.position()) - block.position();
        const int end = std::min(to, block.position() + block.length() - 1) - block.position();
        if (end > start)
            out += block.text().mid(start, end - start);
    }
    return out;
}

QString SnippetTextEdit::text() const
{
    const QTextDocument* doc = document();
    return textBetween(0, doc->characterCount() - 1);
}

void SnippetTextEdit::keyPressEvent(QKeyEvent* event)
{
    QTextCursor cursor = textCursor();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = mods == Qt::NoModifier;
    // Tab is a character of the snippet; Ctrl+Tab (Ctrl+Shift+Tab back) leaves the editor.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        (mods & Qt::ControlModifier)) {
        // The editor refuses focusNextPrevChild() while Tab types; the widget default moves on.
        QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
        return;
    }
    if (isReadOnly() || !plain) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A new line, even in a continuation: the default would copy the continuation mark.
        cursor.insertBlock(lineStart(), cursor.charFormat());
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
    case Qt::Key_Backspace:
        if (!cursor.hasSelection() && cursor.atBlockStart() && isContinuation(cursor.block()) &&
            cursor.position() > 1) {
            // Step over the mark and delete the character before it.
            cursor.movePosition(QTextCursor::PreviousCharacter);
            cursor.deletePreviousChar();
            setTextCursor(cursor);
            return;
        }
        break;
    case Qt::Key_Delete:
        if (!cursor.hasSelection() && cursor.atBlockEnd() && cursor.block().next().isValid() &&
            isContinuation(cursor.block().next())) {
            cursor.movePosition(QTextCursor::NextCharacter);
            cursor.deleteChar();
            cursor.movePosition(QTextCursor::PreviousCharacter);
            setTextCursor(cursor);
            return;
        }
        break;
    default:
        break;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void SnippetTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (isReadOnly() || !source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QString text = source->text();
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insertChunked(cursor, text);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

QMimeData* SnippetTextEdit::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(textBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}
