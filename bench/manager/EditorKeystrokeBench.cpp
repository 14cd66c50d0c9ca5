// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// Cost of one keystroke in the snippet editor with 1,000 snippets: the store's update, the row
// update and the editor's echo, with a synchronous repaint of the list (offscreen). The write of
// the list follows once typing pauses (see BM_WriteAfterTyping).
// Run: build/bench/manager/bench_manager_keystroke
#include "library/Preferences.h"
#include "library/SnippetStore.h"
#include "manager/ContentView.h"
#include "manager/SnippetEditor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QList<Snippet> manySnippets(int count)
{
    QList<Snippet> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        list.append({QUuid::createUuid(), QStringLiteral("Snippet %1").arg(i),
                     QStringLiteral("Dear customer,\nthank you for your message number %1.\n\tKind "
                                    "regards, Zo\u00EB")
                         .arg(i)});
    }
    return list;
}

struct Fixture
{
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("Bench.json"))};
    SnippetStore store{prefs};
    ContentView view{store};

    explicit Fixture(int count)
    {
        store.setSnippets(manySnippets(count));
        view.resize(800, 600);
        view.show();
        view.setSelection({store.snippets()[count / 2].id});
    }
};

void press(QWidget* target, const QString& text)
{
    QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(target, &event);
}

void BM_TextEditorKeystroke(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    QPlainTextEdit* editor = f.view.editor()->textEditor();
    editor->moveCursor(QTextCursor::End);
    for (auto _ : state) {
        press(editor, QStringLiteral("a"));
        f.view.listView()->viewport()->repaint();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextEditorKeystroke)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_TitleKeystroke(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    QLineEdit* title = f.view.editor()->titleField();
    title->end(false);
    for (auto _ : state) {
        press(title, QStringLiteral("a"));
        f.view.listView()->viewport()->repaint();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TitleKeystroke)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The floor: the store's update alone, as one keystroke makes it (the write comes later).
void BM_StoreUpdateOnly(benchmark::State& state)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("Bench.json")));
    SnippetStore store(prefs);
    store.setSnippets(manySnippets(int(state.range(0))));
    const Snippet edited = store.snippets()[int(state.range(0)) / 2];
    QString text = edited.text;
    for (auto _ : state) {
        text += u'a';
        store.update(edited.id, edited.title, text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreUpdateOnly)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The coalesced write that follows a burst of keystrokes: the whole list, encoded and written.
void BM_WriteAfterTyping(benchmark::State& state)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("Bench.json")));
    SnippetStore store(prefs);
    store.setSnippets(manySnippets(int(state.range(0))));
    for (auto _ : state) {
        store.save();
        store.flush();
    }
}
BENCHMARK(BM_WriteAfterTyping)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
