// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "library/Snippet.h"
#include "manager/SnippetTextEdit.h"

#include <QWidget>

class QLineEdit;
class SnippetStore;

// The form that edits one snippet of the store, found by id. Every change in either field
// updates that snippet in the store, before the next keystroke.
class SnippetEditor : public QWidget
{
    Q_OBJECT
public:
    explicit SnippetEditor(SnippetStore& store, QWidget* parent = nullptr);

    static QString helpText();

    // Shows `snippet` afresh (its fields, caret at the start, no undo history) and edits it.
    void edit(const Snippet& snippet);
    // Follows a store change to the edited snippet. Fields that already show the stored value are
    // left alone, so an edit's own echo keeps the caret, the selection and the undo history.
    void follow(const Snippet& snippet);
    void clear();

    QUuid snippetId() const { return m_id; }
    QLineEdit* titleField() const { return m_title; }
    QPlainTextEdit* textEditor() const { return m_text; }

    // The editor's text as it is stored (paragraph breaks as "\n", everything else kept).
    QString editorText() const;

private:
    // Shows `text` in the editor and remembers it as shown.
    void showText(const QString& text);
    void writeTitle();
    void writeText();

    SnippetStore& m_store;
    QUuid m_id;
    bool m_loading = false;
    QString m_shownText;
    QLineEdit* m_title = nullptr;
    SnippetTextEdit* m_text = nullptr;
};
