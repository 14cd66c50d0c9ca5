// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "PickerView.h"

#include "PickerModel.h"
#include "PickerRow.h"
#include "library/SnippetStore.h"
#include "ui/AccessibleRoles.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

PickerView::PickerView(PickAction onPick, CancelAction onCancel, SnippetStore& store,
                       QWidget* parent)
    : QWidget(parent), m_onPick(std::move(onPick)), m_onCancel(std::move(onCancel)), m_store(store),
      m_picks(store.filter())
{
    setMinimumSize(320, 240);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("pickerSearch"));
    m_search->setPlaceholderText(tr("Search snippets"));
    m_search->setAccessibleName(tr("Search snippets"));
    m_search->setAccessibleDescription(
        tr("Up and Down choose, Return types the snippet, Escape closes"));
    m_search->setFrame(false);
    QFont searchFont = m_search->font();
    searchFont.setPointSizeF(searchFont.pointSizeF() * 1.35);
    m_search->setFont(searchFont);
    m_search->installEventFilter(this);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    AccessibleRoles::setRole(divider, QAccessible::Separator);

    m_model = new PickerModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("pickerMatches"));
    m_list->setAccessibleName(tr("Matching snippets"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new PickerRowDelegate(m_list));
    // Every row has the same height: layout stays constant-time for long lists.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (!index.isValid() || index.row() >= m_model->rowCount())
            return;
        const Snippet chosen = m_model->snippetAt(index.row());
        m_onPick(chosen);
    });

    m_noMatches = new QLabel(tr("No matches"), this);
    m_noMatches->setObjectName(QStringLiteral("noMatches"));
    m_noMatches->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_noMatches->setContentsMargins(12, 12, 12, 12);
    m_noMatches->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_noMatches->setForegroundRole(QPalette::PlaceholderText);
    m_noMatches->hide();

    auto* searchBox = new QVBoxLayout;
    searchBox->setContentsMargins(12, 12, 12, 12);
    searchBox->addWidget(m_search);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addLayout(searchBox);
    stack->addWidget(divider);
    stack->addWidget(m_list, 1);
    stack->addWidget(m_noMatches, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_picks.setQuery(text);
        render();
        selectFirstMatch();
    });
    // A store change re-renders but leaves the highlight's id alone.
    connect(&m_store, &SnippetStore::snippetsChanged, this, [this] {
        m_picks.setSnippets(m_store.snippets());
        render();
    });
    m_picks.setSnippets(m_store.snippets());
    render();
}

QString PickerView::query() const
{
    return m_search->text();
}

void PickerView::render()
{
    m_model->setRows(m_picks.matches());
    const bool empty = m_model->rowCount() == 0;
    m_list->setVisible(!empty);
    m_noMatches->setVisible(empty);
    applyHighlight();
}

void PickerView::selectFirstMatch()
{
    m_picks.selectFirstMatch();
    showSelection();
}

void PickerView::moveSelection(int delta)
{
    m_picks.moveSelection(delta);
    showSelection();
}

void PickerView::submit()
{
    if (const std::optional<Snippet> chosen = m_picks.submitted())
        m_onPick(*chosen);
}

void PickerView::pickShortcut(int index)
{
    if (const std::optional<Snippet> chosen = m_picks.shortcut(index))
        m_onPick(*chosen);
}

void PickerView::showSelection()
{
    applyHighlight();
    const int row = m_picks.selectedIndex();
    if (row >= 0)
        m_list->scrollTo(m_model->index(row), QAbstractItemView::EnsureVisible);
}

void PickerView::applyHighlight()
{
    QItemSelectionModel* selection = m_list->selectionModel();
    const int row = m_picks.selectedIndex();
    if (row < 0) {
        selection->clear();
        return;
    }
    selection->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
}

bool PickerView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_search || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Down:
        moveSelection(+1);
        return true; // also with no rows: the caret never moves
    case Qt::Key_Up:
        moveSelection(-1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        submit();
        return true;
    case Qt::Key_Escape:
        m_onCancel();
        return true;
    default:
        break;
    }
    if (mods == Qt::ControlModifier && key->key() >= Qt::Key_1 && key->key() <= Qt::Key_9) {
        const int index = key->key() - Qt::Key_1;
        // Only rows that exist have a shortcut; other digits pass through untouched.
        if (m_picks.shortcut(index)) {
            pickShortcut(index);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PickerView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        m_onCancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PickerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_displayed)
        return;
    m_displayed = true;
    m_search->setFocus(Qt::OtherFocusReason);
    selectFirstMatch();
}
