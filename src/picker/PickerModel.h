// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "library/Snippet.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>

// The picker's rows: the filtered snippets in display order. Rows are replaced as a whole.
class PickerModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<Snippet> rows);
    const QList<Snippet>& rows() const { return m_rows; }
    const Snippet& snippetAt(int row) const { return m_rows.at(row); }
    // Position of the first row with this id, or -1.
    int rowOf(const QUuid& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<Snippet> m_rows;
};
