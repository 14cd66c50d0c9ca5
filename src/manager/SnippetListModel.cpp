// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "manager/SnippetListModel.h"

#include "library/SnippetStore.h"

#include <QDataStream>
#include <QIODevice>
#include <QKeySequence>
#include <QMimeData>
#include <QSet>

#include <algorithm>

SnippetListModel::SnippetListModel(SnippetStore& store, QObject* parent)
    : QAbstractListModel(parent), m_store(store)
{
    shownRows(m_rows, m_positions);
    connect(&m_store, &SnippetStore::snippetsChanged, this, &SnippetListModel::followStore);
}

int SnippetListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SnippetListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Snippet& snippet = m_rows.at(index.row());
    // The hot keys go by store position, whatever the filter shows.
    const int position = m_positions.at(index.row());
    const bool tagged = position < shortcutRows;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return snippet.title; // verbatim, never translated
    case IdRole:
        return snippet.id;
    case ShortcutRole:
        // As this desktop writes keys, the same text as in the tray menu.
        return tagged ? QVariant(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key(Qt::Key_1 + position))
                                     .toString(QKeySequence::NativeText))
                      : QVariant();
    case ShortcutAccessibleRole:
    case Qt::AccessibleDescriptionRole:
        return tagged ? QVariant(tr("Shortcut Control Alt %1").arg(position + 1)) : QVariant();
    case IdentifierRole:
        return QStringLiteral("snippetRow");
    default:
        return {};
    }
}

Qt::ItemFlags SnippetListModel::flags(const QModelIndex& index) const
{
    // Rows take drops between them only; the list itself takes drops at its end.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled |
           Qt::ItemNeverHasChildren;
}

Qt::DropActions SnippetListModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions SnippetListModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList SnippetListModel::mimeTypes() const
{
    return {QLatin1String(rowsMimeType)};
}

QMimeData* SnippetListModel::mimeData(const QModelIndexList& indexes) const
{
    QList<int> rows;
    for (const QModelIndex& index : indexes) {
        if (index.isValid() && index.model() == this)
            rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QByteArray encoded;
    QDataStream stream(&encoded, QIODevice::WriteOnly);
    stream << rows;
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(rowsMimeType), encoded);
    return mime;
}

std::optional<QList<int>> SnippetListModel::decodeRows(const QMimeData* data)
{
    if (!data || !data->hasFormat(QLatin1String(rowsMimeType)))
        return std::nullopt;
    QList<int> rows;
    QDataStream stream(data->data(QLatin1String(rowsMimeType)));
    stream >> rows;
    if (stream.status() != QDataStream::Ok || rows.isEmpty())
        return std::nullopt;
    return rows;
}

bool SnippetListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                       const QModelIndex&) const
{
    return action == Qt::MoveAction && data && data->hasFormat(QLatin1String(rowsMimeType));
}

bool SnippetListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                    const QModelIndex& parent)
{
    if (action != Qt::MoveAction)
        return false;
    const std::optional<QList<int>> rows = decodeRows(data);
    if (!rows)
        return false;
    // A drag that started before the list shrank may name rows that are gone.
    for (int dragged : *rows) {
        if (dragged < 0 || dragged >= m_rows.size())
            return false;
    }
    int target = row;
    if (target < 0)
        target = parent.isValid() ? parent.row() : int(m_rows.size());
    target = std::clamp(target, 0, int(m_rows.size()));
    // Rows to store positions (the same while nothing is filtered).
    QSet<int> positions;
    for (int dragged : *rows)
        positions.insert(m_positions.at(dragged));
    const int position =
        target < m_positions.size() ? m_positions.at(target) : int(m_store.snippets().size());
    QList<QUuid> before;
    for (const Snippet& snippet : m_store.snippets())
        before << snippet.id;
    m_store.move(positions, position);
    bool changed = false;
    for (qsizetype i = 0; i < before.size() && i < m_store.snippets().size(); ++i)
        changed = changed || m_store.snippets().at(i).id != before.at(i);
    if (changed)
        emit reordered(before);
    // The store has moved the rows. The model offers no removeRows, so the view's clean-up after
    // an accepted move cannot delete anything.
    return true;
}

int SnippetListModel::rowOf(const QUuid& id) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).id == id)
            return i;
    }
    return -1;
}

void SnippetListModel::setShown(std::optional<QSet<QUuid>> ids)
{
    if (ids == m_shown)
        return;
    m_shown = std::move(ids);
    followStore();
}

void SnippetListModel::shownRows(QList<Snippet>& rows, QList<int>& positions) const
{
    const QList<Snippet>& all = m_store.snippets();
    rows.clear();
    positions.clear();
    if (!m_shown) {
        rows = all;
        positions.reserve(all.size());
        for (int i = 0; i < all.size(); ++i)
            positions << i;
        return;
    }
    for (int i = 0; i < all.size(); ++i) {
        if (m_shown->contains(all.at(i).id)) {
            rows << all.at(i);
            positions << i;
        }
    }
}

void SnippetListModel::followStore()
{
    QList<Snippet> next;
    QList<int> positions;
    shownRows(next, positions);
    const auto sameIds = [&](qsizetype count) {
        for (qsizetype i = 0; i < count; ++i) {
            if (m_rows.at(i).id != next.at(i).id)
                return false;
        }
        return true;
    };
    if (next.size() == m_rows.size() && sameIds(next.size()) && positions == m_positions) {
        // An edit: only rows whose title changed look different.
        QList<int> changed;
        for (qsizetype i = 0; i < next.size(); ++i) {
            if (m_rows.at(i).title != next.at(i).title)
                changed << int(i);
        }
        m_rows = next;
        for (int i : changed)
            emit dataChanged(index(i), index(i), {Qt::DisplayRole, Qt::AccessibleTextRole});
    } else if (next.size() == m_rows.size() + 1 && sameIds(m_rows.size()) &&
               positions.mid(0, m_positions.size()) == m_positions) {
        const int row = int(m_rows.size());
        beginInsertRows(QModelIndex(), row, row);
        m_rows = next;
        m_positions = positions;
        endInsertRows();
    } else {
        beginResetModel();
        m_rows = next;
        m_positions = positions;
        endResetModel();
    }
}
