#include "PickerView.h"

#include "PickerModel.h"
#include "PickerRow.h"
#include "library/SnippetFilter.h"
#include "library/SnippetStore.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

PickerView::PickerView(PickAction onPick, CancelAction onCancel, QWidget* parent)
    : PickerView(std::move(onPick), std::move(onCancel), SnippetStore::shared(), parent)
{}

PickerView::PickerView(PickAction onPick, CancelAction onCancel, SnippetStore& store,
                       QWidget* parent)
    : QWidget(parent), m_onPick(std::move(onPick)), m_onCancel(std::move(onCancel)), m_store(store)
{
    setMinimumSize(320, 240);

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(tr("Search snippets"));
    m_search->setFrame(false);
    QFont searchFont = m_search->font();
    searchFont.setPointSizeF(searchFont.pointSizeF() * 1.35);
    m_search->setFont(searchFont);
    m_search->installEventFilter(this);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);

    m_model = new PickerModel(this);
    m_list = new QListView(this);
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

    connect(m_search, &QLineEdit::textChanged, this, [this] {
        render();
        selectFirstMatch();
    });
    // A store change re-renders but leaves the highlight's id alone.
    connect(&m_store, &SnippetStore::snippetsChanged, this, &PickerView::render);
    render();
}

QString PickerView::query() const
{
    return m_search->text();
}

QList<Snippet> PickerView::filtered() const
{
    return filterSnippets(m_search->text(), m_store.snippets());
}

void PickerView::render()
{
    m_model->setRows(filtered());
    const bool empty = m_model->rowCount() == 0;
    m_list->setVisible(!empty);
    m_noMatches->setVisible(empty);
    applyHighlight();
}

void PickerView::selectFirstMatch()
{
    const QList<Snippet>& rows = m_model->rows();
    setSelection(rows.isEmpty() ? std::nullopt : std::optional<QUuid>(rows.first().id));
}

void PickerView::moveSelection(int delta)
{
    const QList<Snippet> list = filtered();
    if (list.isEmpty())
        return;
    int current = -1;
    if (m_selection) {
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).id == *m_selection) {
                current = i;
                break;
            }
        }
    }
    const int target = std::min(int(list.size()) - 1, std::max(0, current + delta));
    setSelection(list.at(target).id);
}

void PickerView::submit()
{
    const QList<Snippet> list = filtered();
    if (list.isEmpty())
        return;
    if (m_selection) {
        for (const Snippet& s : list) {
            if (s.id == *m_selection) {
                m_onPick(s);
                return;
            }
        }
    }
    m_onPick(list.first());
}

void PickerView::pickShortcut(int index)
{
    const QList<Snippet> list = filtered();
    if (index < 0 || index >= list.size() || index > 8)
        return;
    m_onPick(list.at(index));
}

void PickerView::setSelection(std::optional<QUuid> id)
{
    m_selection = id;
    applyHighlight();
    if (m_selection) {
        const int row = m_model->rowOf(*m_selection);
        if (row >= 0)
            m_list->scrollTo(m_model->index(row), QAbstractItemView::EnsureVisible);
    }
}

void PickerView::applyHighlight()
{
    QItemSelectionModel* selection = m_list->selectionModel();
    const int row = m_selection ? m_model->rowOf(*m_selection) : -1;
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
        if (index < filtered().size()) {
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
