// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "library/Snippet.h"
#include "manager/SnippetListView.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <QWidget>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QListView;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QToolButton;
class SnippetEditor;
class SnippetListModel;
class SnippetPlaceholder;
class SnippetStore;

// Content of the "Snippets" window: the ordered snippet list with add, delete, search and
// reorder (by drag or Alt+Up/Down), and the editor of the one selected snippet. Works straight
// on the store; keeps the selection, as snippet ids, and the deletes and reorders that Undo can
// take back.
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
    // Deletes the selected snippets; the selection itself stays as it was. The deleted ones can
    // come back with undo(); a bar offers that for a while.
    void deleteSelection();
    // Moves the selected snippets one place up (negative) or down (positive), together.
    void moveSelection(int step);
    // Takes back the last delete or reorder: deleted snippets return at their places with their
    // ids; a reorder returns to the order before it. False when there is nothing to take back.
    bool undo();
    bool canUndo() const { return !m_undo.isEmpty(); }

    // The search above the list: shows only the snippets that match (as the picker does).
    QLineEdit* searchField() const { return m_search; }
    QLabel* matchCount() const { return m_matchCount; }
    // The bar shown after a delete, with its Undo button.
    QFrame* undoBar() const { return m_undoBar; }

    // The window's menu button, which holds "Settings…" and "Quit".
    QToolButton* windowMenuButton() const { return m_menuButton; }

signals:
    void settingsRequested();
    void quitRequested();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct UndoStep
    {
        QList<std::pair<int, Snippet>> deleted; // positions before the delete, ascending
        QList<QUuid> order;                     // for a reorder: the ids before it
    };

    void takeSelectionFromList();
    // Shows the rows that match the search. `queryChanged`: the search itself changed, so
    // selected rows that no longer match leave the selection; else they stay in sight.
    void applyFilter(bool queryChanged);
    void pushUndo(UndoStep step);
    void fitToolbar();
    void editTitle();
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
    QToolBar* m_toolbar = nullptr;
    int m_toolbarTextWidth = 0;
    QToolButton* m_addButton = nullptr;
    QToolButton* m_deleteButton = nullptr;
    QToolButton* m_menuButton = nullptr;
    QAction* m_addAction = nullptr;
    QAction* m_deleteAction = nullptr;
    QAction* m_upAction = nullptr;
    QAction* m_downAction = nullptr;
    QAction* m_undoAction = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_matchCount = nullptr;
    QFrame* m_undoBar = nullptr;
    QLabel* m_undoText = nullptr;
    QPushButton* m_undoButton = nullptr;
    QTimer* m_undoBarTimer = nullptr;
    QList<UndoStep> m_undo;
};
