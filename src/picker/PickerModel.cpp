// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "PickerModel.h"

#include "PickerRow.h"

void PickerModel::setRows(QList<Snippet> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int PickerModel::rowOf(const QUuid& id) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).id == id)
            return i;
    }
    return -1;
}

int PickerModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PickerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Snippet& snippet = m_rows.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return snippet.title; // verbatim, never translated
    if (role == Qt::AccessibleDescriptionRole) {
        // What the row shows below the title, and its key.
        const PickerRow row(snippet, PickerRow::shortcutIndexFor(index.row()));
        QString description = row.previewLine().left(200);
        if (const std::optional<int> key = row.shortcutIndex())
            description += (description.isEmpty() ? QString() : QStringLiteral(", ")) +
                           tr("Shortcut Control %1").arg(*key);
        return description;
    }
    return {};
}
