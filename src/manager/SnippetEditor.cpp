// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "manager/SnippetEditor.h"

#include "library/SnippetStore.h"
#include "manager/SnippetTextEdit.h"
#include "ui/AccessibleRoles.h"
#include "ui/WrappingLabel.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

SnippetEditor::SnippetEditor(SnippetStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    auto* layout = new QVBoxLayout(this);

    // Title beside its field, "Text" above the editor, the help below: no frames, so the form
    // fits a small window at a large scale.
    auto* titleForm = new QFormLayout;
    titleForm->setContentsMargins(0, 0, 0, 0);
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("snippetTitleField"));
    m_title->setAccessibleName(tr("Title"));
    titleForm->addRow(tr("Title"), m_title);
    layout->addLayout(titleForm);

    m_text = new SnippetTextEdit(this);
    auto* textLabel = new QLabel(tr("Text"), this);
    textLabel->setBuddy(m_text);
    layout->addWidget(textLabel);
    m_text->setObjectName(QStringLiteral("snippetTextEditor"));
    m_text->setAccessibleName(tr("Text"));
    m_text->setAccessibleDescription(helpText());
    AccessibleRoles::nameScrollBars(m_text);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(font().pointSizeF() > 0 ? font().pointSizeF() : mono.pointSizeF());
    m_text->setFont(mono);
    // Room for three lines at least.
    m_text->setMinimumHeight(std::max(80, QFontMetrics(mono).lineSpacing() * 3 +
                                              2 * m_text->frameWidth() +
                                              int(2 * m_text->document()->documentMargin())));
    // Tab belongs to the snippet: it moves to the next field when the snippet is delivered.
    m_text->setTabChangesFocus(false);
    layout->addWidget(m_text, 1);

    auto* footer = new WrappingLabel(helpText(), this);
    footer->setObjectName(QStringLiteral("snippetHelpText"));
    footer->setForegroundRole(QPalette::WindowText);
    layout->addWidget(footer);

    connect(m_title, &QLineEdit::textChanged, this, &SnippetEditor::writeTitle);
    connect(m_text, &QPlainTextEdit::textChanged, this, &SnippetEditor::writeText);
}

QString SnippetEditor::helpText()
{
    return tr("A tab moves to the next form field and a newline presses Return, so "
              "\u201C" "email\u21E5password\u23CE\u201D fills and submits a login form.");
}

QString SnippetEditor::editorText() const
{
    return m_text->text();
}

void SnippetEditor::edit(const Snippet& snippet)
{
    m_id = snippet.id;
    m_loading = true;
    m_title->setText(snippet.title);
    showText(snippet.text);
    m_loading = false;
}

void SnippetEditor::showText(const QString& text)
{
    m_text->showText(text);
    m_shownText = text;
}

void SnippetEditor::follow(const Snippet& snippet)
{
    if (snippet.id != m_id) {
        edit(snippet);
        return;
    }
    m_loading = true;
    if (m_title->text() != snippet.title)
        m_title->setText(snippet.title);
    // Compared with what was last shown or written, not with the document: the editor shows a
    // stored "\r\n" as a plain line break, which must not count as a change.
    if (m_shownText != snippet.text)
        showText(snippet.text);
    m_loading = false;
}

void SnippetEditor::clear()
{
    m_id = QUuid();
    m_loading = true;
    m_title->clear();
    m_text->clear();
    m_shownText.clear();
    m_loading = false;
}

void SnippetEditor::writeTitle()
{
    if (m_loading || m_id.isNull())
        return;
    for (const Snippet& snippet : m_store.snippets()) {
        if (snippet.id == m_id) {
            m_store.update(m_id, m_title->text(), snippet.text);
            return;
        }
    }
}

void SnippetEditor::writeText()
{
    if (m_loading || m_id.isNull())
        return;
    for (const Snippet& snippet : m_store.snippets()) {
        if (snippet.id == m_id) {
            m_shownText = editorText();
            m_store.update(m_id, snippet.title, m_shownText);
            return;
        }
    }
}
