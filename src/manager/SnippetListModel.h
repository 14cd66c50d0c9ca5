// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "library/Snippet.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>

#include <optional>

class SnippetStore;

// The store's snippets as list rows, in order, or only those a filter shows (a search): hidden
// snippets are no rows at all, so assistive technology never lists what the list does not show.
// Follows the store: an edit of one snippet updates that one row, an append inserts one row,
// anything else resets. Drops of dragged rows become one store move with exactly the dragged
// positions and the drop position. The shortcut tags follow the store positions.
class SnippetListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        ShortcutRole,           // "Ctrl+Alt+N" for the first nine rows, else null
        ShortcutAccessibleRole, // "Shortcut Control Alt N" for the first nine rows, else null
        IdentifierRole,         // "snippetRow"
    };

    static constexpr const char* rowsMimeType = "application/x-keyloom-snippet-rows";
    static constexpr int shortcutRows = 9;

    explicit SnippetListModel(SnippetStore& store, QObject* parent = nullptr);

    SnippetStore& store() const { return m_store; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // The row of the first snippet with `id`, or -1 (also when the filter hides it).
    int rowOf(const QUuid& id) const;

    // Shows only the snippets with these ids (in store order); nullopt shows all.
    void setShown(std::optional<QSet<QUuid>> ids);
    bool isFiltered() const { return m_shown.has_value(); }

signals:
    // A drop changed the order; `previousOrder` is the ids as they stood before it.
    void reordered(const QList<QUuid>& previousOrder);

private:
    void followStore();
    // The rows the store and the filter make now, and each one's store position.
    void shownRows(QList<Snippet>& rows, QList<int>& positions) const;
    static std::optional<QList<int>> decodeRows(const QMimeData* data);

    SnippetStore& m_store;
    std::optional<QSet<QUuid>> m_shown;
    QList<Snippet> m_rows;
    QList<int> m_positions;
};
