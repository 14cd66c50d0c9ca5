// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "manager/SnippetListView.h"

#include <QSet>
#include <QUuid>
#include <QWidget>

class QAction;
class QListView;
class QSplitter;
class QStackedWidget;
class QToolButton;
class SnippetEditor;
class SnippetListModel;
class SnippetPlaceholder;
class SnippetStore;

// Content of the "Snippets" window: the ordered snippet list with add, delete and drag-to-reorder,
// and the editor of the one selected snippet. Works straight on the store; keeps only the
// selection, as snippet ids.
class ContentView : public QWidget
{
    Q_OBJECT
public:
    explicit ContentView(SnippetStore& store, QWidget* parent = nullptr);

    const QSet<QUuid>& selection() const { return m_selection; }
    void setSelection(const QSet<QUuid>& ids);

    SnippetListModel* listModel() const { return m_model; }
    SnippetListView* listView() const { return m_list; }
    SnippetEditor* editor() const { return m_editor; }
    // True when the detail column shows the editor, false for the placeholder.
    bool isEditing() const;

    // Appends a snippet, selects it alone and puts the keyboard in its title, selected, so
    // typing replaces it.
    void addSnippet();
    // Deletes the selected snippets; the selection itself stays as it was.
    void deleteSelection();

    // The window's menu button, which holds "Settings…" and "Quit".
    QToolButton* windowMenuButton() const { return m_menuButton; }

signals:
    void settingsRequested();
    void quitRequested();

private:
    void takeSelectionFromList();
    void showSelectionInList();
    void updateDetail();
    void updateActions();

    SnippetStore& m_store;
    QSet<QUuid> m_selection;
    bool m_showingSelection = false;

    SnippetListModel* m_model = nullptr;
    SnippetListView* m_list = nullptr;
    QSplitter* m_split = nullptr;
    QStackedWidget* m_detail = nullptr;
    SnippetPlaceholder* m_placeholder = nullptr;
    SnippetEditor* m_editor = nullptr;
    QToolButton* m_addButton = nullptr;
    QToolButton* m_deleteButton = nullptr;
    QToolButton* m_menuButton = nullptr;
    QAction* m_deleteAction = nullptr;
};
