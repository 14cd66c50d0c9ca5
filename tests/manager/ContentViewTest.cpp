// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "manager/ContentView.h"

#include "library/Preferences.h"
#include "library/SnippetStore.h"
#include "manager/SnippetEditor.h"
#include "manager/SnippetListModel.h"
#include "manager/SnippetPlaceholder.h"
#include "manager/SnippetRowDelegate.h"

#include "support/AccessibleNames.h"
#include <QAccessible>
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

QList<Snippet> makeSnippets(int count)
{
    QList<Snippet> list;
    for (int i = 0; i < count; ++i)
        list << Snippet{QUuid::createUuid(), QStringLiteral("S%1").arg(i),
                        QStringLiteral("text %1").arg(i)};
    return list;
}

// What a fresh reader of the preferences file finds once pending saves are written: proves a
// change reached the disk.
QList<Snippet> storedSnippets(Preferences& prefs)
{
    prefs.flush();
    Preferences reread(prefs.filePath());
    const std::optional<QByteArray> data = reread.data(QLatin1String(SnippetStore::key));
    if (!data)
        return {};
    return SnippetStore::decode(*data).value_or(QList<Snippet>{});
}

// Sends text as the keyboard would, non-ASCII included.
void typeText(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

class ContentViewTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    QString m_path = m_dir.filePath(QStringLiteral("Snippets.json"));
    Preferences m_prefs{m_path};
    std::unique_ptr<SnippetStore> m_store;

    SnippetStore& storeWith(const QList<Snippet>& snippets)
    {
        m_store = std::make_unique<SnippetStore>(m_prefs);
        m_store->setSnippets(snippets);
        return *m_store;
    }

    static QStringList titles(const SnippetStore& store)
    {
        QStringList out;
        for (const Snippet& s : store.snippets())
            out << s.title;
        return out;
    }

    static QList<int> selectedRows(const ContentView& view)
    {
        QList<int> rows;
        for (const QModelIndex& index : view.listView()->selectionModel()->selectedIndexes())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    static QToolButton* button(ContentView& view, const char* name)
    {
        return view.findChild<QToolButton*>(QLatin1String(name));
    }
};

} // namespace

TEST_F(ContentViewTest, EmptyStoreShowsThePlaceholderAndNoDelete)
{
    ContentView view(storeWith({}));
    EXPECT_EQ(view.listModel()->rowCount(), 0);
    EXPECT_FALSE(view.isEditing());
    EXPECT_TRUE(view.findChild<SnippetPlaceholder*>()->isVisibleTo(&view));
    EXPECT_FALSE(button(view, "deleteSnippet")->isEnabled());
    EXPECT_TRUE(button(view, "addSnippet")->isEnabled());
    EXPECT_EQ(button(view, "addSnippet")->text(), QStringLiteral("Add Snippet"));
    EXPECT_EQ(button(view, "deleteSnippet")->text(), QStringLiteral("Delete Snippet"));

    // The placeholder is one element named by its texts.
    EXPECT_EQ(
        view.findChild<SnippetPlaceholder*>()->accessibleName(),
        QStringLiteral("No Snippet Selected, Drag or press Alt+Up / Alt+Down to reorder \u2014 "
                       "the first nine snippets get Ctrl+Alt+1\u20269."));
    EXPECT_TRUE(view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size() > 0);
    EXPECT_TRUE(view.findChild<SnippetPlaceholder*>()->findChildren<QWidget*>().isEmpty());

    auto* split = view.findChild<QSplitter*>();
    EXPECT_EQ(split->accessibleName(), QStringLiteral("Snippet manager"));
    EXPECT_EQ(view.listView()->objectName(), QStringLiteral("snippetList"));
    EXPECT_EQ(view.listView()->accessibleName(), QStringLiteral("Snippets"));
    // Usable, and small enough for 1280x720 at 2x: 640x360, less a panel and a title bar.
    EXPECT_GE(split->minimumWidth(), 400);
    EXPECT_GE(view.listView()->minimumWidth(), 150);
    EXPECT_LE(view.minimumSizeHint().width(), 620);
    EXPECT_LE(view.minimumSizeHint().height(), 300);
}

TEST_F(ContentViewTest, RowsCarryShortcutTagsForTheFirstNine)
{
    QList<Snippet> ten = makeSnippets(10);
    ten[3].title.clear(); // an empty title still has its row
    ContentView view(storeWith(ten));
    const SnippetListModel& model = *view.listModel();
    ASSERT_EQ(model.rowCount(), 10);
    for (int row = 0; row < 10; ++row) {
        SCOPED_TRACE(row);
        const QModelIndex index = model.index(row);
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), ten[row].title);
        EXPECT_EQ(index.data(SnippetListModel::IdentifierRole).toString(),
                  QStringLiteral("snippetRow"));
        if (row < 9) {
            EXPECT_EQ(index.data(SnippetListModel::ShortcutRole).toString(),
                      QStringLiteral("Ctrl+Alt+%1").arg(row + 1));
            EXPECT_EQ(index.data(SnippetListModel::ShortcutAccessibleRole).toString(),
                      QStringLiteral("Shortcut Control Alt %1").arg(row + 1));
        } else {
            EXPECT_FALSE(index.data(SnippetListModel::ShortcutRole).isValid());
            EXPECT_FALSE(index.data(SnippetListModel::ShortcutAccessibleRole).isValid());
        }
    }
}

TEST_F(ContentViewTest, AddAppendsAndSelectsOnlyTheNewSnippet)
{
    SnippetStore& store = storeWith(makeSnippets(9));
    ContentView view(store);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.setSelection({store.snippets()[2].id, store.snippets()[4].id});

    button(view, "addSnippet")->click();
    ASSERT_EQ(store.snippets().size(), 10);
    const Snippet added = store.snippets().last();
    EXPECT_EQ(added.title, QStringLiteral("New Snippet"));
    EXPECT_EQ(view.selection(), QSet<QUuid>{added.id});
    EXPECT_EQ(selectedRows(view), QList<int>{9});
    EXPECT_FALSE(view.listModel()->index(9).data(SnippetListModel::ShortcutRole).isValid());
    ASSERT_TRUE(view.isEditing());
    EXPECT_EQ(view.editor()->titleField()->text(), QStringLiteral("New Snippet"));
    EXPECT_TRUE(view.editor()->textEditor()->toPlainText().isEmpty());
    EXPECT_EQ(storedSnippets(m_prefs).size(), 10);

    // The keyboard is in the new title, all of it selected: typing replaces it.
    EXPECT_EQ(QApplication::focusWidget(), view.editor()->titleField());
    typeText(QApplication::focusWidget(), QStringLiteral("Mail"));
    EXPECT_EQ(store.snippets().last().title, QStringLiteral("Mail"));
}

TEST_F(ContentViewTest, SeveralSelectedShowThePlaceholderAndDeleteRemovesThem)
{
    SnippetStore& store = storeWith(makeSnippets(5));
    ContentView view(store);
    QItemSelectionModel* selection = view.listView()->selectionModel();
    selection->select(view.listModel()->index(1), QItemSelectionModel::Select);
    EXPECT_TRUE(view.isEditing()) << "one selected row shows its editor";
    selection->select(view.listModel()->index(3), QItemSelectionModel::Select);
    EXPECT_EQ(view.selection().size(), 2);
    EXPECT_FALSE(view.isEditing());
    ASSERT_TRUE(button(view, "deleteSnippet")->isEnabled());

    const QSet<QUuid> selected = view.selection();
    button(view, "deleteSnippet")->click();
    EXPECT_EQ(titles(store), (QStringList{"S0", "S2", "S4"}));
    EXPECT_EQ(titles(store), [&] {
        QStringList t;
        for (const Snippet& s : storedSnippets(m_prefs))
            t << s.title;
        return t;
    }());
    // The selection keeps the gone ids, which select nothing: nothing left to delete.
    EXPECT_EQ(view.selection(), selected);
    EXPECT_FALSE(view.isEditing());
    EXPECT_TRUE(selectedRows(view).isEmpty());
    EXPECT_FALSE(button(view, "deleteSnippet")->isEnabled());
    view.listView()->selectionModel()->select(view.listModel()->index(0),
                                              QItemSelectionModel::ClearAndSelect);
    EXPECT_TRUE(button(view, "deleteSnippet")->isEnabled());
}

TEST_F(ContentViewTest, DeletingTheEditedSnippetShowsThePlaceholder)
{
    SnippetStore& store = storeWith(makeSnippets(3));
    ContentView view(store);
    view.setSelection({store.snippets()[1].id});
    ASSERT_TRUE(view.isEditing());
    view.deleteSelection();
    EXPECT_EQ(titles(store), (QStringList{"S0", "S2"}));
    EXPECT_FALSE(view.isEditing());
}

TEST_F(ContentViewTest, DeleteKeyWorksOnTheListEvenWithNothingSelected)
{
    // Seeds are not stored until the first change; the Delete command is one.
    m_store = std::make_unique<SnippetStore>(m_prefs);
    ContentView view(*m_store);
    view.show();
    view.activateWindow();
    view.listView()->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ASSERT_TRUE(m_prefs.data(QLatin1String(SnippetStore::key)) == std::nullopt);

    QTest::keyClick(view.listView(), Qt::Key_Delete);
    EXPECT_EQ(storedSnippets(m_prefs), SnippetStore::seedSnippets());

    view.setSelection({m_store->snippets()[0].id});
    view.listView()->setFocus();
    QTest::keyClick(view.listView(), Qt::Key_Delete);
    EXPECT_EQ(m_store->snippets().size(), 2);
}

TEST_F(ContentViewTest, DroppingRowsMovesThemInTheStore)
{
    const struct
    {
        const char* name;
        int count;
        QList<int> dragged;
        int dropRow;
        QStringList expected;
    } cases[] = {
        {"last of twelve to the top",
         12,
         {11},
         0,
         {"S11", "S0", "S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9", "S10"}},
        {"two rows to the end", 4, {0, 2}, 4, {"S1", "S3", "S0", "S2"}},
        {"onto the empty area below the rows", 4, {1}, -1, {"S0", "S2", "S3", "S1"}},
        {"onto its own place", 4, {1}, 2, {"S0", "S1", "S2", "S3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SnippetStore& store = storeWith(makeSnippets(c.count));
        ContentView view(store);
        SnippetListModel& model = *view.listModel();
        QModelIndexList indexes;
        for (int row : c.dragged)
            indexes << model.index(row);
        std::unique_ptr<QMimeData> mime(model.mimeData(indexes));
        ASSERT_TRUE(model.canDropMimeData(mime.get(), Qt::MoveAction, c.dropRow, 0, {}));
        EXPECT_TRUE(model.dropMimeData(mime.get(), Qt::MoveAction, c.dropRow, 0, {}));
        EXPECT_EQ(titles(store), c.expected);
        EXPECT_EQ(model.rowCount(), c.count);
        EXPECT_EQ(model.index(0).data(Qt::DisplayRole).toString(), c.expected[0]);
        EXPECT_EQ(model.index(0).data(SnippetListModel::ShortcutRole).toString(),
                  QStringLiteral("Ctrl+Alt+1"));
        EXPECT_EQ(model.index(1).data(SnippetListModel::ShortcutRole).toString(),
                  QStringLiteral("Ctrl+Alt+2"));
    }
}

TEST_F(ContentViewTest, SelectionFollowsItsSnippetThroughAMoveAndStaleDragsAreRefused)
{
    SnippetStore& store = storeWith(makeSnippets(4));
    ContentView view(store);
    const QUuid moved = store.snippets()[3].id;
    view.setSelection({moved});
    SnippetListModel& model = *view.listModel();
    std::unique_ptr<QMimeData> mime(model.mimeData({model.index(3)}));
    model.dropMimeData(mime.get(), Qt::MoveAction, 0, 0, {});
    EXPECT_EQ(selectedRows(view), QList<int>{0});
    EXPECT_TRUE(view.isEditing());
    EXPECT_EQ(view.editor()->snippetId(), moved);

    // Rows named by a drag that began before the list shrank are not moved.
    store.deleteSnippets({store.snippets()[0].id, store.snippets()[1].id});
    const QList<Snippet> before = store.snippets();
    EXPECT_FALSE(model.dropMimeData(mime.get(), Qt::MoveAction, 0, 0, {}));
    EXPECT_EQ(store.snippets(), before);
    QMimeData foreign;
    foreign.setText(QStringLiteral("3"));
    EXPECT_FALSE(model.dropMimeData(&foreign, Qt::MoveAction, 0, 0, {}));
}

TEST_F(ContentViewTest, EditingWritesEachKeystrokeAndUpdatesOnlyItsRow)
{
    SnippetStore& store = storeWith(makeSnippets(3));
    ContentView view(store);
    view.setSelection({store.snippets()[1].id});
    QSignalSpy rowChanges(view.listModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(view.listModel(), &QAbstractItemModel::modelReset);

    QLineEdit* title = view.editor()->titleField();
    EXPECT_EQ(title->objectName(), QStringLiteral("snippetTitleField"));
    title->setFocus();
    title->end(false);
    QString expected = QStringLiteral("S1");
    for (const QString& key :
         {QStringLiteral("x"), QStringLiteral("\u00E9"), QStringLiteral("\u6F22")}) {
        typeText(title, key);
        expected += key;
        SCOPED_TRACE(expected.toStdString());
        // Already on disk before the next keystroke, and shown in the row.
        EXPECT_EQ(storedSnippets(m_prefs)[1].title, expected);
        EXPECT_EQ(view.listModel()->index(1).data().toString(), expected);
    }
    EXPECT_EQ(rowChanges.count(), 3);
    for (const QList<QVariant>& change : rowChanges) {
        EXPECT_EQ(change[0].toModelIndex().row(), 1);
        EXPECT_EQ(change[1].toModelIndex().row(), 1);
    }
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(title->cursorPosition(), expected.size()) << "the store's echo kept the caret";
    EXPECT_TRUE(title->isUndoAvailable());
}

TEST_F(ContentViewTest, TextEditorKeepsCaretUndoAndExactCharacters)
{
    SnippetStore& store = storeWith(makeSnippets(2));
    ContentView view(store);
    view.setSelection({store.snippets()[0].id});
    QPlainTextEdit* editor = view.editor()->textEditor();
    EXPECT_EQ(editor->objectName(), QStringLiteral("snippetTextEditor"));
    EXPECT_GE(editor->minimumHeight(), 80);
    EXPECT_TRUE(editor->font().fixedPitch() || QFontInfo(editor->font()).fixedPitch());
    EXPECT_FALSE(editor->tabChangesFocus());
    editor->moveCursor(QTextCursor::End);

    typeText(editor, QStringLiteral("\t\u00A0"));
    QTest::keyClick(editor, Qt::Key_Return);
    typeText(editor, QStringLiteral("\u00FC"));
    const QString expected = QStringLiteral("text 0\t\u00A0\n\u00FC");
    EXPECT_EQ(store.snippets()[0].text, expected);
    EXPECT_EQ(storedSnippets(m_prefs)[0].text, expected);
    EXPECT_EQ(editor->textCursor().position(), expected.size());

    editor->undo();
    EXPECT_EQ(store.snippets()[0].text, QStringLiteral("text 0\t\u00A0\n"));
}

TEST_F(ContentViewTest, SelectingAndChangesFromElsewhereDoNotWrite)
{
    QList<Snippet> list = makeSnippets(2);
    list[0].text = QStringLiteral("a\r\nb");
    SnippetStore& store = storeWith(list);
    ContentView view(store);
    QSignalSpy changes(&store, &SnippetStore::snippetsChanged);
    view.setSelection({list[0].id});
    EXPECT_EQ(changes.count(), 0) << "showing a snippet changes nothing";

    // Another view renames the snippet; the editor follows, the text stays as stored.
    QList<Snippet> renamed = store.snippets();
    renamed[0].title = QStringLiteral("Renamed");
    store.setSnippets(renamed);
    EXPECT_EQ(view.editor()->titleField()->text(), QStringLiteral("Renamed"));
    EXPECT_EQ(store.snippets()[0].text, QStringLiteral("a\r\nb"));
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(ContentViewTest, DraggingShowsALineWhereTheRowsWillLand)
{
    // The drag events themselves, as the list receives them during a drag of its own rows.
    struct Probe : SnippetListView
    {
        using SnippetListView::dragLeaveEvent;
        using SnippetListView::dragMoveEvent;
    };
    SnippetListModel model(storeWith(makeSnippets(4)));
    Probe list;
    list.setModel(&model);
    list.setItemDelegate(new SnippetRowDelegate(&list));
    list.resize(300, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    std::unique_ptr<QMimeData> rows(model.mimeData({model.index(3)}));
    const QRect row1 = list.visualRect(model.index(1));
    const auto dragTo = [&](QPoint at, const QMimeData* data) {
        QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        list.dragMoveEvent(&move);
    };

    EXPECT_EQ(list.dropGap(), -1);
    const struct
    {
        const char* name;
        QPoint at;
        int gap;
    } cases[] = {
        {"upper half of row 1", QPoint(20, row1.top() + 2), 1},
        {"lower half of row 1", QPoint(20, row1.bottom() - 2), 2},
        {"below the rows", QPoint(20, list.viewport()->height() - 5), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dragTo(c.at, rows.get());
        EXPECT_EQ(list.dropGap(), c.gap);
    }
    // The line is drawn in the highlight colour at the gap.
    dragTo(QPoint(20, row1.bottom() - 2), rows.get());
    const QImage shot = list.viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(list.viewport()->width() / 2, row1.bottom() + 1),
              list.palette().color(QPalette::Highlight));

    QDragLeaveEvent leave;
    list.dragLeaveEvent(&leave);
    EXPECT_EQ(list.dropGap(), -1);
    QMimeData foreign;
    foreign.setText(QStringLiteral("not rows"));
    dragTo(QPoint(20, row1.top() + 2), &foreign);
    EXPECT_EQ(list.dropGap(), -1) << "only rows of this list land in it";
}

TEST_F(ContentViewTest, RowsDrawTitlesOnOneLine)
{
    const struct
    {
        QString title, shown;
    } cases[] = {
        {QStringLiteral("Two\nlines"), QStringLiteral("Two\u23CElines")},
        {QStringLiteral("a\r\nb\tc"), QStringLiteral("a\u23CEb\u21E5c")},
        {QStringLiteral("a\u2028b\u2029c"), QStringLiteral("a\u23CEb\u23CEc")},
        {QString(1'000'000, u'x'), QString(1000, u'x')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SnippetRowDelegate::rowLine(c.title), c.shown);

    // Drawn, a title with a line break keeps to the row's one line: nothing is drawn in the
    // row's lower half that a one-line title would not draw there.
    const auto drawn = [](const QString& title) {
        QStandardItemModel model;
        model.appendRow(new QStandardItem(title));
        QListView list;
        list.setModel(&model);
        SnippetRowDelegate delegate;
        QStyleOptionViewItem option;
        option.initFrom(&list);
        option.rect = QRect(QPoint(0, 0), delegate.sizeHint(option, model.index(0, 0)));
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
        return image;
    };
    EXPECT_EQ(drawn(QStringLiteral("Two\nlines")), drawn(QStringLiteral("Two\u23CElines")));
}

TEST_F(ContentViewTest, MenuButtonReachesSettingsAndQuit)
{
    ContentView view(storeWith(makeSnippets(1)));
    QSignalSpy settings(&view, &ContentView::settingsRequested);
    QSignalSpy quits(&view, &ContentView::quitRequested);
    QMenu* menu = view.windowMenuButton()->menu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Settings\u2026"));
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Quit"));
    EXPECT_EQ(actions[1]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    actions[0]->trigger();
    actions[1]->trigger();
    EXPECT_EQ(settings.count(), 1);
    EXPECT_EQ(quits.count(), 1);

    // While the menu is open it holds the keyboard; it answers the same keys.
    menu->popup(QPoint(10, 10));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Comma, Qt::ControlModifier);
    QApplication::sendEvent(menu, &press);
    EXPECT_EQ(settings.count(), 2);
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(ContentViewTest, HelpTextReadsAsWritten)
{
    EXPECT_EQ(
        SnippetEditor::helpText(),
        QStringLiteral("A tab moves to the next form field and a newline presses Return, so "
                       "\u201Cemail\u21E5password\u23CE\u201D fills and submits a login form."));
}

namespace {

QList<QUuid> ids(const SnippetStore& store)
{
    QList<QUuid> out;
    for (const Snippet& s : store.snippets())
        out << s.id;
    return out;
}

void activate(ContentView& view)
{
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
}

} // namespace

TEST_F(ContentViewTest, UndoBringsBackDeletesAndReordersWithTheirIds)
{
    SnippetStore& store = storeWith(makeSnippets(6));
    ContentView view(store);
    activate(view);
    const QList<Snippet> original = store.snippets();
    ASSERT_FALSE(view.canUndo());

    // Three deleted with the Delete key, back with Ctrl+Z: same snippets, same places, same ids.
    view.setSelection({original[0].id, original[2].id, original[5].id});
    view.listView()->setFocus();
    QTest::keyClick(view.listView(), Qt::Key_Delete);
    ASSERT_EQ(titles(store), (QStringList{"S1", "S3", "S4"}));
    EXPECT_TRUE(view.undoBar()->isVisible());
    EXPECT_TRUE(view.undoBar()->findChild<QLabel*>()->text().contains(QLatin1String("3")));
    QTest::keyClick(view.listView(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(store.snippets(), original);
    EXPECT_EQ(storedSnippets(m_prefs), original);
    EXPECT_FALSE(view.undoBar()->isVisible());
    EXPECT_EQ(selectedRows(view), (QList<int>{0, 2, 5}));

    // One deleted, an edit elsewhere, then the bar's button: the edit stays.
    view.setSelection({original[3].id});
    view.deleteSelection();
    store.update(original[4].id, QStringLiteral("edited"), original[4].text);
    view.undoBar()->findChild<QPushButton*>()->click();
    QList<QUuid> originalIds;
    for (const Snippet& s : original)
        originalIds << s.id;
    EXPECT_EQ(ids(store), originalIds);
    EXPECT_EQ(store.snippets()[3], original[3]);
    EXPECT_EQ(store.snippets()[4].title, QStringLiteral("edited"));

    // Reorders, by drop and by Alt+Down, come back one at a time, newest first.
    const QList<QUuid> before = ids(store);
    SnippetListModel& model = *view.listModel();
    std::unique_ptr<QMimeData> mime(model.mimeData({model.index(5)}));
    model.dropMimeData(mime.get(), Qt::MoveAction, 0, 0, {});
    const QList<QUuid> dropped = ids(store);
    ASSERT_NE(dropped, before);
    view.setSelection({dropped[0]});
    view.listView()->setFocus();
    QTest::keyClick(view.listView(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_EQ(ids(store)[1], dropped[0]);
    EXPECT_TRUE(view.undo());
    EXPECT_EQ(ids(store), dropped);
    EXPECT_TRUE(view.undo());
    EXPECT_EQ(ids(store), before);
    EXPECT_FALSE(view.undo());
    EXPECT_FALSE(button(view, "undoSnippets")->isEnabled());

    // The bar that tells of a delete goes at the next reorder: its Undo would take back the move.
    const QList<QUuid> beforeBoth = ids(store);
    view.setSelection({beforeBoth[0]});
    view.deleteSelection();
    ASSERT_TRUE(view.undoBar()->isVisible());
    view.setSelection({beforeBoth[2]});
    view.moveSelection(-1);
    EXPECT_FALSE(view.undoBar()->isVisible());
    EXPECT_TRUE(view.undo());
    EXPECT_TRUE(view.undo());
    EXPECT_EQ(ids(store), beforeBoth);
}

TEST_F(ContentViewTest, EveryCommandHasAKey)
{
    SnippetStore& store = storeWith(makeSnippets(3));
    ContentView view(store);
    activate(view);
    QWidget* list = view.listView();

    // Ctrl+N adds and puts the keyboard in the new title.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(store.snippets().size(), 4);
    EXPECT_EQ(QApplication::focusWidget(), view.editor()->titleField());

    // Alt+Up / Alt+Down move the selected snippet; its Ctrl+Alt+N tag follows the place.
    const QUuid last = store.snippets()[3].id;
    view.setSelection({last});
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
    QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(ids(store)[1], last);
    EXPECT_EQ(view.listModel()->index(1).data(SnippetListModel::ShortcutRole).toString(),
              QStringLiteral("Ctrl+Alt+2"));
    EXPECT_EQ(selectedRows(view), QList<int>{1});
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(ids(store)[2], last);

    // F2 and Return edit the title; Ctrl+F goes to the search.
    for (Qt::Key key : {Qt::Key_F2, Qt::Key_Return}) {
        list->setFocus();
        QTest::keyClick(list, key);
        EXPECT_EQ(QApplication::focusWidget(), view.editor()->titleField()) << key;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), view.searchField());

    // Tab is a character of the text; Ctrl+Tab leaves it, Tab leaves the title.
    QPlainTextEdit* text = view.editor()->textEditor();
    view.editor()->titleField()->setFocus();
    QTest::keyClick(view.editor()->titleField(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), text);
    QTest::keyClick(text, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), text);
    EXPECT_TRUE(store.snippets()[2].text.contains(QLatin1Char('\t')));
    QTest::keyClick(text, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), button(view, "addSnippet"));

    // Every toolbar command names its key in its tooltip.
    for (const char* name :
         {"addSnippet", "deleteSnippet", "moveSnippetUp", "moveSnippetDown", "undoSnippets"}) {
        QToolButton* b = button(view, name);
        ASSERT_TRUE(b) << name;
        const QKeySequence key = b->defaultAction()->shortcut();
        EXPECT_FALSE(key.isEmpty()) << name;
        EXPECT_TRUE(b->toolTip().contains(key.toString(QKeySequence::NativeText))) << name;
        EXPECT_NE(b->focusPolicy(), Qt::NoFocus) << name;
    }
}

TEST_F(ContentViewTest, SearchShowsMatchesOnlyAndStopsDragging)
{
    QList<Snippet> snippets = makeSnippets(4);
    snippets[1].title = QStringLiteral("Café order");
    snippets[3].text = QStringLiteral("see the CAFE");
    SnippetStore& store = storeWith(snippets);
    ContentView view(store);
    view.setSelection({snippets[0].id, snippets[1].id});

    // The rows the list has: what it shows is all there is, also for assistive technology.
    const auto shown = [&] {
        QList<QUuid> ids;
        for (int row = 0; row < view.listModel()->rowCount(); ++row)
            ids << view.listModel()->index(row).data(SnippetListModel::IdRole).toUuid();
        return ids;
    };
    view.searchField()->setText(QStringLiteral("cafe"));
    EXPECT_EQ(shown(), (QList<QUuid>{snippets[1].id, snippets[3].id}));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view.listView())->childCount(), 2);
    // The hot keys stay those of the store positions.
    EXPECT_EQ(view.listModel()->index(0).data(SnippetListModel::ShortcutRole).toString(),
              QKeySequence(QStringLiteral("Ctrl+Alt+2")).toString(QKeySequence::NativeText));
    EXPECT_TRUE(view.matchCount()->text().contains(QLatin1String("2")));
    EXPECT_FALSE(view.listView()->dragEnabled());
    // A hidden snippet leaves the selection, so Delete cannot take it unseen.
    EXPECT_EQ(view.selection(), QSet<QUuid>{snippets[1].id});
    // The snippet being edited stays, even once its title no longer matches.
    view.editor()->titleField()->setText(QStringLiteral("Tea order"));
    EXPECT_EQ(shown(), (QList<QUuid>{snippets[1].id, snippets[3].id}));
    EXPECT_EQ(view.selection(), QSet<QUuid>{snippets[1].id});
    EXPECT_TRUE(view.isEditing());
    view.deleteSelection();
    EXPECT_EQ(store.snippets().size(), 3);
    EXPECT_EQ(store.snippets()[0].id, snippets[0].id);

    // Escape clears the search first (only an empty one leaves it to the window, which closes).
    view.show();
    view.searchField()->setFocus();
    QTest::keyClick(view.searchField(), Qt::Key_Escape);
    EXPECT_TRUE(view.searchField()->text().isEmpty());
    EXPECT_EQ(shown().size(), 3);
    EXPECT_TRUE(view.listView()->dragEnabled());
    EXPECT_FALSE(view.matchCount()->isVisibleTo(&view));
}

TEST_F(ContentViewTest, EveryControlHasAnAccessibleName)
{
    SnippetStore& store = storeWith(makeSnippets(3));
    ContentView view(store);
    view.setSelection({store.snippets()[0].id});
    const QStringList unnamed = unnamedControls(&view);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1String("; ")).toStdString();
}
