// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "PickerSelection.h"
#include "library/Snippet.h"

#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class PickerModel;
class QLabel;
class QLineEdit;
class QListView;
class SnippetStore;

// The picker's content: a search field over the matching snippets. Keyboard first: the field
// keeps the focus, Up/Down move the highlight, Return picks it, Escape cancels, Ctrl+1…9 pick
// one of the first nine rows, a click picks a row. Reports through onPick/onCancel only.
class PickerView : public QWidget
{
    Q_OBJECT
public:
    using PickAction = std::function<void(const Snippet&)>;
    using CancelAction = std::function<void()>;

    PickerView(PickAction onPick, CancelAction onCancel, SnippetStore& store,
               QWidget* parent = nullptr);

    QString query() const;
    std::optional<QUuid> selection() const { return m_picks.selection(); }
    // The store's snippets that match the query now, in display order.
    const QList<Snippet>& filtered() const { return m_picks.matches(); }

    void selectFirstMatch();
    // +1 for Down, -1 for Up; stops at either end, starts at the first row with no current row.
    void moveSelection(int delta);
    // Picks the highlighted match, else the first match; nothing when there is none.
    void submit();
    // Picks the match at position `index` (0…8); nothing when the list has no such row.
    void pickShortcut(int index);

    QLineEdit* searchField() const { return m_search; }
    QListView* list() const { return m_list; }
    // The dimmed "No matches" line, shown instead of the list while nothing matches.
    QLabel* noMatchesLine() const { return m_noMatches; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render();
    void showSelection();
    void applyHighlight();

    PickAction m_onPick;
    CancelAction m_onCancel;
    SnippetStore& m_store;
    QLineEdit* m_search = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_noMatches = nullptr;
    PickerModel* m_model = nullptr;
    PickerSelection m_picks;
    bool m_displayed = false;
};
