// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "manager/ContentView.h"

#include "library/SnippetStore.h"
#include "manager/SnippetEditor.h"
#include "manager/SnippetListModel.h"
#include "manager/SnippetListView.h"
#include "manager/SnippetPlaceholder.h"
#include "manager/SnippetRowDelegate.h"
#include "settings/AppIcons.h"
#include "ui/CommandKeys.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

ContentView::ContentView(SnippetStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolbar = new QToolBar(this);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction* add = toolbar->addAction(AppIcons::addIcon(), tr("Add Snippet"));
    connect(add, &QAction::triggered, this, &ContentView::addSnippet);
    m_deleteAction = toolbar->addAction(AppIcons::deleteIcon(), tr("Delete Snippet"));
    connect(m_deleteAction, &QAction::triggered, this, &ContentView::deleteSelection);
    m_addButton = qobject_cast<QToolButton*>(toolbar->widgetForAction(add));
    m_addButton->setObjectName(QStringLiteral("addSnippet"));
    m_deleteButton = qobject_cast<QToolButton*>(toolbar->widgetForAction(m_deleteAction));
    m_deleteButton->setObjectName(QStringLiteral("deleteSnippet"));

    // Settings and Quit stay reachable from here, also where the desktop has no tray. The keys
    // shown are the window's own shortcuts; the menu answers them too while it is open.
    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    auto* windowMenu = new QMenu(this);
    windowMenu->setObjectName(QStringLiteral("windowMenu"));
    QAction* settings = windowMenu->addAction(tr("Settings\u2026"), this,
                                              &ContentView::settingsRequested);
    QAction* quit = windowMenu->addAction(tr("Quit"), this, &ContentView::quitRequested);
    for (auto [action, command] : {std::pair{settings, CommandKeys::Command::preferences},
                                   std::pair{quit, CommandKeys::Command::quit}}) {
        action->setShortcut(CommandKeys::shownKey(command));
        action->setShortcutContext(Qt::WidgetShortcut); // a hint: the window owns the shortcut
    }
    auto* menuKeys = new CommandKeys::MenuKeys(
        {[this] { emit settingsRequested(); }, [this] { emit quitRequested(); }}, windowMenu);
    menuKeys->watch(windowMenu);
    m_menuButton = new QToolButton(toolbar);
    m_menuButton->setObjectName(QStringLiteral("windowMenuButton"));
    m_menuButton->setText(tr("Keyloom"));
    m_menuButton->setAccessibleName(tr("Keyloom menu"));
    m_menuButton->setMenu(windowMenu);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolbar->addWidget(m_menuButton);
    layout->addWidget(toolbar);

    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->setMinimumSize(600, 360);
    m_split->setAccessibleName(tr("Snippet manager"));
    m_split->setChildrenCollapsible(false);
    layout->addWidget(m_split, 1);

    m_model = new SnippetListModel(m_store, this);
    m_list = new SnippetListView(m_split);
    m_list->setObjectName(QStringLiteral("snippetList"));
    m_list->setAccessibleName(tr("Snippets"));
    m_list->setMinimumWidth(200);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SnippetRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setDragEnabled(true);
    m_list->setAcceptDrops(true);
    m_list->setDropIndicatorShown(false); // the list draws its own, a line between rows
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);

    // The Delete command works on the list even with nothing selected (the store still saves).
    auto* deleteCommand = new QAction(tr("Delete"), m_list);
    deleteCommand->setShortcuts(QKeySequence::Delete);
    deleteCommand->setShortcutContext(Qt::WidgetShortcut);
    connect(deleteCommand, &QAction::triggered, this, &ContentView::deleteSelection);
    m_list->addAction(deleteCommand);

    m_detail = new QStackedWidget(m_split);
    m_placeholder = new SnippetPlaceholder(m_detail);
    m_editor = new SnippetEditor(m_store, m_detail);
    m_detail->addWidget(m_placeholder);
    m_detail->addWidget(m_editor);

    m_split->addWidget(m_list);
    m_split->addWidget(m_detail);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({240, 360});

    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ContentView::takeSelectionFromList);
    // A reset clears the list's selection without telling anyone; put the ids' rows back.
    connect(m_model, &QAbstractItemModel::modelReset, this, &ContentView::showSelectionInList);
    connect(&m_store, &SnippetStore::snippetsChanged, this, [this] {
        updateDetail();
        updateActions();
    });

    updateDetail();
    updateActions();
}

bool ContentView::isEditing() const
{
    return m_detail->currentWidget() == m_editor;
}

void ContentView::setSelection(const QSet<QUuid>& ids)
{
    m_selection = ids;
    showSelectionInList();
    updateDetail();
    updateActions();
}

void ContentView::addSnippet()
{
    const Snippet added = m_store.add();
    setSelection({added.id});
    QLineEdit* title = m_editor->titleField();
    title->setFocus(Qt::OtherFocusReason);
    title->selectAll();
}

void ContentView::deleteSelection()
{
    m_store.deleteSnippets(m_selection);
}

void ContentView::takeSelectionFromList()
{
    if (m_showingSelection)
        return;
    QSet<QUuid> ids;
    for (const QModelIndex& index : m_list->selectionModel()->selectedIndexes())
        ids.insert(index.data(SnippetListModel::IdRole).toUuid());
    m_selection = ids;
    updateDetail();
    updateActions();
}

void ContentView::showSelectionInList()
{
    m_showingSelection = true;
    QItemSelection rows;
    QModelIndex first;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row);
        if (m_selection.contains(index.data(SnippetListModel::IdRole).toUuid())) {
            rows.select(index, index);
            if (!first.isValid())
                first = index;
        }
    }
    QItemSelectionModel* model = m_list->selectionModel();
    model->select(rows, QItemSelectionModel::ClearAndSelect);
    if (first.isValid()) {
        model->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        m_list->scrollTo(first);
    }
    m_showingSelection = false;
}

void ContentView::updateDetail()
{
    // The editor shows the first snippet with the one selected id; anything else is the
    // placeholder (nothing selected, several selected, or an id whose snippet is gone).
    if (m_selection.size() == 1) {
        const QUuid id = *m_selection.cbegin();
        for (const Snippet& snippet : m_store.snippets()) {
            if (snippet.id == id) {
                if (m_editor->snippetId() == id)
                    m_editor->follow(snippet);
                else
                    m_editor->edit(snippet);
                m_detail->setCurrentWidget(m_editor);
                return;
            }
        }
    }
    if (!m_editor->snippetId().isNull())
        m_editor->clear();
    m_detail->setCurrentWidget(m_placeholder);
}

void ContentView::updateActions()
{
    // Ids of deleted snippets stay in the selection but select nothing: the button follows what
    // is selected in the list.
    bool anySelected = false;
    for (const QUuid& id : m_selection) {
        if (m_model->rowOf(id) >= 0) {
            anySelected = true;
            break;
        }
    }
    m_deleteAction->setEnabled(anySelected);
}
