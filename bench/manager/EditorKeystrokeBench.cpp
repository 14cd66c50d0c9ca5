// Cost of one keystroke in the snippet editor with 1,000 snippets: the whole-list assignment and
// save, the row update and the editor's echo, with a synchronous repaint of the list (offscreen).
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

// The floor: the store's assignment and save alone, as one keystroke would make it.
void BM_StoreAssignmentOnly(benchmark::State& state)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("Bench.json")));
    SnippetStore store(prefs);
    store.setSnippets(manySnippets(int(state.range(0))));
    const int edited = int(state.range(0)) / 2;
    for (auto _ : state) {
        QList<Snippet> list = store.snippets();
        list[edited].text += u'a';
        store.setSnippets(std::move(list));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreAssignmentOnly)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
