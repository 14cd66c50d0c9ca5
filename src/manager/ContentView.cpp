// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "manager/ContentView.h"

#include "library/SnippetFilter.h"
#include "library/SnippetStore.h"
#include "manager/SnippetEditor.h"
#include "manager/SnippetListModel.h"
#include "manager/SnippetListView.h"
#include "manager/SnippetPlaceholder.h"
#include "manager/SnippetRowDelegate.h"
#include "settings/AppIcons.h"
#include "ui/AccessibleRoles.h"
#include "ui/CommandKeys.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// How long the bar offering to undo a delete stays, and how many steps back Undo goes.
constexpr int undoBarMilliseconds = 8000;
constexpr qsizetype maxUndoSteps = 100;

// "Text (Ctrl+N)": the tooltip names the action's first key, as this desktop writes it.
QString withKey(const QString& text, const QKeySequence& key)
{
    if (key.isEmpty())
        return text;
    return QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText));
}

// An action that a widget answers while it (or, with `children`, anything in it) has focus.
QAction* widgetCommand(QWidget* owner, const QString& text, const QList<QKeySequence>& keys,
                       bool children = false)
{
    auto* action = new QAction(text, owner);
    action->setShortcuts(keys);
    action->setShortcutContext(children ? Qt::WidgetWithChildrenShortcut : Qt::WidgetShortcut);
    owner->addAction(action);
    return action;
}

} // namespace

ContentView::ContentView(SnippetStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    setAccessibleName(tr("Snippets"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolbar = new QToolBar(this);
    m_toolbar = toolbar;
    toolbar->setAccessibleName(tr("Snippet tools"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->installEventFilter(this); // its width decides whether the texts show
    QAction* add = toolbar->addAction(AppIcons::addIcon(), tr("Add Snippet"));
    m_addAction = add;
    add->setShortcut(QKeySequence::New);
    add->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(add);
    connect(add, &QAction::triggered, this, &ContentView::addSnippet);
    m_deleteAction = toolbar->addAction(AppIcons::deleteIcon(), tr("Delete Snippet"));
    // Shown only: the Delete key belongs to the list (in a text field it deletes characters).
    m_deleteAction->setShortcut(QKeySequence::Delete);
    m_deleteAction->setShortcutContext(Qt::WidgetShortcut);
    connect(m_deleteAction, &QAction::triggered, this, &ContentView::deleteSelection);
    m_upAction = toolbar->addAction(AppIcons::moveUpIcon(), tr("Move Up"));
    m_upAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    m_upAction->setShortcutContext(Qt::WidgetShortcut);
    connect(m_upAction, &QAction::triggered, this, [this] { moveSelection(-1); });
    m_downAction = toolbar->addAction(AppIcons::moveDownIcon(), tr("Move Down"));
    m_downAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
    m_downAction->setShortcutContext(Qt::WidgetShortcut);
    connect(m_downAction, &QAction::triggered, this, [this] { moveSelection(1); });
    m_undoAction = toolbar->addAction(AppIcons::undoIcon(), tr("Undo"));
    // Text fields keep Ctrl+Z for their own typing: they claim it before any shortcut.
    m_undoAction->setShortcut(QKeySequence::Undo);
    m_undoAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_undoAction);
    connect(m_undoAction, &QAction::triggered, this, &ContentView::undo);
    for (QAction* action : {add, m_deleteAction, m_upAction, m_downAction, m_undoAction}) {
        action->setToolTip(withKey(action->text(), action->shortcut()));
        auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
        button->setFocusPolicy(Qt::TabFocus);
        button->setAccessibleName(action->text());
        button->setAccessibleDescription(action->toolTip());
    }
    m_addButton = qobject_cast<QToolButton*>(toolbar->widgetForAction(add));
    m_addButton->setObjectName(QStringLiteral("addSnippet"));
    m_deleteButton = qobject_cast<QToolButton*>(toolbar->widgetForAction(m_deleteAction));
    m_deleteButton->setObjectName(QStringLiteral("deleteSnippet"));
    toolbar->widgetForAction(m_upAction)->setObjectName(QStringLiteral("moveSnippetUp"));
    toolbar->widgetForAction(m_downAction)->setObjectName(QStringLiteral("moveSnippetDown"));
    toolbar->widgetForAction(m_undoAction)->setObjectName(QStringLiteral("undoSnippets"));

    // Settings and Quit stay reachable from here, also where the desktop has no tray. The keys
    // shown are the window's own shortcuts; the menu answers them too while it is open.
    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    auto* windowMenu = new QMenu(this);
    windowMenu->setObjectName(QStringLiteral("windowMenu"));
    windowMenu->setAccessibleName(tr("Keyloom")); // read out as the button that opens it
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
    // What it holds, as the other tools say what they do.
    m_menuButton->setAccessibleDescription(withKey(settings->text(), settings->shortcut()) +
                                           QStringLiteral(", ") +
                                           withKey(quit->text(), quit->shortcut()));
    m_menuButton->setMenu(windowMenu);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_menuButton->setFocusPolicy(Qt::TabFocus);
    // The overflow button Qt adds when the window is too narrow for every tool.
    for (QToolButton* overflow : toolbar->findChildren<QToolButton*>(
             QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly))
        overflow->setAccessibleName(tr("More tools"));
    toolbar->addWidget(m_menuButton);
    layout->addWidget(toolbar);

    // After a delete: what went, and the way back. Hidden again after a while or an undo.
    m_undoBar = new QFrame(this);
    m_undoBar->setObjectName(QStringLiteral("undoBar"));
    m_undoBar->setFrameShape(QFrame::StyledPanel);
    m_undoBar->setAutoFillBackground(true);
    m_undoBar->setBackgroundRole(QPalette::AlternateBase);
    auto* barLayout = new QHBoxLayout(m_undoBar);
    m_undoText = new QLabel(m_undoBar);
    m_undoText->setObjectName(QStringLiteral("undoBarText"));
    m_undoButton = new QPushButton(tr("Undo"), m_undoBar);
    m_undoButton->setObjectName(QStringLiteral("undoBarButton"));
    m_undoButton->setAccessibleName(tr("Undo"));
    m_undoButton->setToolTip(withKey(tr("Undo"), QKeySequence(QKeySequence::Undo)));
    barLayout->addWidget(m_undoText, 1);
    barLayout->addWidget(m_undoButton);
    m_undoBar->setAccessibleName(tr("Snippets deleted"));
    AccessibleRoles::setRole(m_undoBar, QAccessible::Notification);
    m_undoBar->hide();
    layout->addWidget(m_undoBar);
    m_undoBarTimer = new QTimer(this);
    m_undoBarTimer->setSingleShot(true);
    m_undoBarTimer->setInterval(undoBarMilliseconds);
    connect(m_undoBarTimer, &QTimer::timeout, m_undoBar, &QWidget::hide);
    connect(m_undoButton, &QPushButton::clicked, this, &ContentView::undo);

    m_split = new QSplitter(Qt::Horizontal, this);
    // Narrow enough for a 1280x720 screen at 2x scale (640x360, less the desktop's panels); the
    // height is what the columns need.
    m_split->setMinimumWidth(440);
    m_split->setAccessibleName(tr("Snippet manager"));
    m_split->setChildrenCollapsible(false);
    layout->addWidget(m_split, 1);

    m_model = new SnippetListModel(m_store, this);
    auto* listColumn = new QWidget(m_split);
    auto* listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit(listColumn);
    m_search->setObjectName(QStringLiteral("snippetSearch"));
    m_search->setClearButtonEnabled(true);
    for (QToolButton* clear : m_search->findChildren<QToolButton*>())
        clear->setAccessibleName(tr("Clear search"));
    m_search->setPlaceholderText(tr("Search"));
    m_search->setAccessibleName(tr("Search snippets"));
    m_search->setToolTip(withKey(tr("Search snippets"), QKeySequence(QKeySequence::Find)));
    listLayout->addWidget(m_search);
    m_matchCount = new QLabel(listColumn);
    m_matchCount->setObjectName(QStringLiteral("snippetMatchCount"));
    m_matchCount->hide();
    listLayout->addWidget(m_matchCount);
    QAction* find = widgetCommand(this, tr("Search"), {QKeySequence::Find}, true);
    connect(find, &QAction::triggered, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });
    connect(m_search, &QLineEdit::textChanged, this, [this] { applyFilter(true); });
    m_search->installEventFilter(this);
    m_list = new SnippetListView(listColumn);
    listLayout->addWidget(m_list, 1);
    m_list->setObjectName(QStringLiteral("snippetList"));
    m_list->setAccessibleName(tr("Snippets"));
    m_list->setMinimumWidth(160);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SnippetRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setDragEnabled(true);
    m_list->setAcceptDrops(true);
    m_list->setDropIndicatorShown(false); // the list draws its own, a line between rows
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);

    // The list's own keys. Delete works on the list even with nothing selected (the store still
    // saves).
    auto* deleteCommand =
        widgetCommand(m_list, tr("Delete"), QKeySequence::keyBindings(QKeySequence::Delete));
    connect(deleteCommand, &QAction::triggered, this, &ContentView::deleteSelection);
    m_list->addAction(m_upAction);
    m_list->addAction(m_downAction);
    QAction* rename = widgetCommand(
        m_list, tr("Edit Title"),
        {QKeySequence(Qt::Key_F2), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    connect(rename, &QAction::triggered, this, &ContentView::editTitle);
    connect(m_model, &SnippetListModel::reordered, this, [this](const QList<QUuid>& before) {
        pushUndo({{}, before});
    });

    m_detail = new QStackedWidget(m_split);
    m_detail->setMinimumWidth(260); // as SnippetPlaceholder measures its minimum height
    m_placeholder = new SnippetPlaceholder(m_detail);
    m_editor = new SnippetEditor(m_store, m_detail);
    m_detail->addWidget(m_placeholder);
    m_detail->addWidget(m_editor);

    m_split->addWidget(listColumn);
    m_split->addWidget(m_detail);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({240, 360});
    // The handle between the columns (and the hidden one before the first): a divider the
    // pointer drags.
    for (int i = 0; i < m_split->count(); ++i) {
        AccessibleRoles::setRole(m_split->handle(i), QAccessible::Separator);
        m_split->handle(i)->setAccessibleName(tr("Divider between the list and the editor"));
    }

    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ContentView::takeSelectionFromList);
    // A reset clears the list's selection without telling anyone; put the ids' rows back.
    connect(m_model, &QAbstractItemModel::modelReset, this, &ContentView::showSelectionInList);
    connect(&m_store, &SnippetStore::snippetsChanged, this, [this] {
        applyFilter(false);
        updateDetail();
        updateActions();
    });

    // Keyboard order: search, list, title, text, then the toolbar.
    QWidget::setTabOrder(m_search, m_list);
    QWidget::setTabOrder(m_list, m_editor->titleField());
    QWidget::setTabOrder(m_editor->titleField(), m_editor->textEditor());
    QWidget* previous = m_editor->textEditor();
    for (QWidget* button :
         {static_cast<QWidget*>(m_addButton), static_cast<QWidget*>(m_deleteButton),
          toolbar->widgetForAction(m_upAction), toolbar->widgetForAction(m_downAction),
          toolbar->widgetForAction(m_undoAction), static_cast<QWidget*>(m_menuButton)}) {
        QWidget::setTabOrder(previous, button);
        previous = button;
    }

    updateDetail();
    updateActions();
}

void ContentView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Texts of another width: measure them again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::LanguageChange) {
        m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        fitToolbar();
    }
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window opened for the first time starts in the list, not on the first toolbar button.
    if (!window()->focusWidget())
        m_list->setFocus(Qt::OtherFocusReason);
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
    m_search->clear(); // the new snippet must be in sight
    const Snippet added = m_store.add();
    setSelection({added.id});
    QLineEdit* title = m_editor->titleField();
    title->setFocus(Qt::OtherFocusReason);
    title->selectAll();
}

void ContentView::deleteSelection()
{
    UndoStep step;
    const QList<Snippet>& snippets = m_store.snippets();
    for (int i = 0; i < snippets.size(); ++i) {
        if (m_selection.contains(snippets.at(i).id))
            step.deleted.append({i, snippets.at(i)});
    }
    m_store.deleteSnippets(m_selection);
    if (step.deleted.isEmpty())
        return;
    const qsizetype count = step.deleted.size();
    m_undoText->setText(
        count == 1 ? tr("\u201C%1\u201D deleted.")
                         .arg(m_undoText->fontMetrics().elidedText(
                             visibleLineBreaks(step.deleted.first().second.title.left(200)),
                             Qt::ElideRight, 300))
                   : tr("%n snippets deleted.", nullptr, int(count)));
    m_undoBar->setAccessibleDescription(m_undoText->text());
    pushUndo(std::move(step));
    m_undoBar->show();
    m_undoBarTimer->start();
}

void ContentView::moveSelection(int step)
{
    if (step == 0 || !m_search->text().trimmed().isEmpty())
        return; // a filtered list hides the neighbours a move would pass
    QList<int> rows;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_selection.contains(m_model->index(row).data(SnippetListModel::IdRole).toUuid()))
            rows << row;
    }
    if (rows.isEmpty())
        return;
    const int count = m_model->rowCount();
    int target = 0;
    if (step < 0) {
        if (rows.first() == 0 && rows.size() == rows.last() + 1)
            return; // already at the top, together
        target = std::max(0, rows.first() + step);
    } else {
        if (rows.last() == count - 1 && rows.size() == count - rows.first())
            return;
        target = std::min(count, rows.last() + 1 + step);
    }
    QList<QUuid> before;
    for (const Snippet& snippet : m_store.snippets())
        before << snippet.id;
    m_store.move(QSet<int>(rows.begin(), rows.end()), target);
    pushUndo({{}, before});
    showSelectionInList();
}

void ContentView::pushUndo(UndoStep step)
{
    // The bar's Undo takes back the newest step: after a reorder that is no longer the delete
    // it tells of.
    if (step.deleted.isEmpty())
        m_undoBar->hide();
    m_undo.append(std::move(step));
    if (m_undo.size() > maxUndoSteps)
        m_undo.removeFirst();
    updateActions();
}

void ContentView::fitToolbar()
{
    // The texts beside the icons while every tool fits, else the icons alone (the tooltips and
    // accessible names keep the words), so no tool hides behind the overflow button.
    const bool texts = m_toolbar->toolButtonStyle() == Qt::ToolButtonTextBesideIcon;
    if (texts)
        m_toolbarTextWidth = m_toolbar->sizeHint().width();
    const bool fit = m_toolbar->width() >= m_toolbarTextWidth;
    if (fit != texts)
        m_toolbar->setToolButtonStyle(fit ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
}

bool ContentView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_toolbar && event->type() == QEvent::Resize)
        fitToolbar();
    // Escape in a search with text clears it; in an empty one it is the window's (it closes).
    if (watched == m_search && !m_search->text().isEmpty() &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        event->accept();
        if (event->type() == QEvent::KeyPress)
            m_search->clear();
        return event->type() == QEvent::KeyPress;
    }
    return QWidget::eventFilter(watched, event);
}

bool ContentView::undo()
{
    if (m_undo.isEmpty())
        return false;
    const UndoStep step = m_undo.takeLast();
    QList<Snippet> snippets = m_store.snippets();
    if (!step.deleted.isEmpty()) {
        // Back at their old places, in ascending order, so each lands where it stood; a snippet
        // whose id is in the list again is not doubled.
        QSet<QUuid> present;
        for (const Snippet& snippet : snippets)
            present.insert(snippet.id);
        QSet<QUuid> restored;
        for (const auto& [position, snippet] : step.deleted) {
            if (present.contains(snippet.id))
                continue;
            snippets.insert(std::clamp<qsizetype>(position, 0, snippets.size()), snippet);
            restored.insert(snippet.id);
        }
        m_undoBar->hide();
        m_store.setSnippets(std::move(snippets));
        setSelection(restored);
    } else {
        // The order before the reorder; snippets added since keep their place at the end.
        QHash<QUuid, qsizetype> rank;
        for (qsizetype i = 0; i < step.order.size(); ++i)
            rank.insert(step.order.at(i), i);
        std::stable_sort(snippets.begin(), snippets.end(), [&](const Snippet& a, const Snippet& b) {
            return rank.value(a.id, step.order.size()) < rank.value(b.id, step.order.size());
        });
        m_store.setSnippets(std::move(snippets));
        showSelectionInList();
    }
    updateActions();
    return true;
}

void ContentView::editTitle()
{
    if (!isEditing())
        return;
    QLineEdit* title = m_editor->titleField();
    title->setFocus(Qt::ShortcutFocusReason);
    title->selectAll();
}

void ContentView::applyFilter(bool queryChanged)
{
    const QString query = m_search->text();
    const bool filtered = !query.trimmed().isEmpty();
    QSet<QUuid> matches;
    if (filtered) {
        for (const Snippet& snippet : m_store.filter().filter(query, m_store.snippets()))
            matches.insert(snippet.id);
    }
    // Rows a new query hides leave the selection, so Delete never takes what the user cannot see.
    if (filtered && queryChanged) {
        QSet<QUuid> kept;
        for (const QUuid& id : std::as_const(m_selection)) {
            if (matches.contains(id))
                kept.insert(id);
        }
        if (kept != m_selection) {
            m_selection = kept;
            updateDetail();
        }
    }
    // A snippet being edited stays in sight even when the edit makes it stop matching.
    std::optional<QSet<QUuid>> shown;
    if (filtered)
        shown = matches | m_selection;
    m_model->setShown(std::move(shown));
    showSelectionInList();
    // Dragging needs every row in sight: a drop lands between neighbours.
    m_list->setDragEnabled(!filtered);
    m_matchCount->setVisible(filtered);
    m_matchCount->setText(filtered ? tr("Matches: %1").arg(matches.size()) : QString());
    m_list->setAccessibleDescription(m_matchCount->text());
    updateActions();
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
    const bool filtered = !m_search->text().trimmed().isEmpty();
    m_upAction->setEnabled(anySelected && !filtered);
    m_downAction->setEnabled(anySelected && !filtered);
    m_undoAction->setEnabled(canUndo());
}
