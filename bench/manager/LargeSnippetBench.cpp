// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// Selecting a large snippet in the manager: from the click on its row to the editor painted with
// the text in view (offscreen). The shapes are the ones that used to stall the layout: one line
// of a single repeated letter, one line of letters without spaces, one line of words, and many
// ordinary lines.
// Run: build/bench/manager/bench_manager_large_snippet
#include "library/Preferences.h"
#include "library/SnippetStore.h"
#include "manager/ContentView.h"
#include "manager/SnippetEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

enum Shape { singleLetter, noSpaces, words, lines };

QString largeText(Shape shape, int size)
{
    QRandomGenerator random(7);
    QString text;
    text.reserve(size);
    while (text.size() < size) {
        switch (shape) {
        case singleLetter:
            text += u'a';
            break;
        case noSpaces:
            text += QChar(u'a' + random.bounded(26));
            break;
        case words:
        case lines: {
            const int length = 2 + random.bounded(9);
            for (int i = 0; i < length; ++i)
                text += QChar(u'a' + random.bounded(26));
            const bool lineEnd = shape == lines && random.bounded(12) == 0;
            text += lineEnd ? u'\n' : u' ';
            break;
        }
        }
    }
    text.truncate(size);
    return text;
}

void BM_SelectLargeSnippet(benchmark::State& state)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("Bench.json")));
    SnippetStore store(prefs);
    const Snippet small{QUuid::createUuid(), QStringLiteral("Small"), QStringLiteral("hello")};
    const Snippet large{QUuid::createUuid(), QStringLiteral("Large"),
                        largeText(Shape(state.range(0)), int(state.range(1)))};
    store.setSnippets({small, large});
    ContentView view(store);
    view.resize(900, 600);
    view.show();
    QPlainTextEdit* editor = view.editor()->textEditor();

    for (auto _ : state) {
        state.PauseTiming();
        view.setSelection({small.id});
        editor->viewport()->repaint();
        state.ResumeTiming();

        view.setSelection({large.id});
        editor->viewport()->repaint(); // lays out and draws what is in view
    }
    if (view.editor()->editorText().size() != large.text.size())
        state.SkipWithError("the editor does not show the whole text");
}
BENCHMARK(BM_SelectLargeSnippet)
    ->ArgNames({"shape", "size"})
    ->ArgsProduct({{singleLetter, noSpaces, words, lines}, {100'000, 1'000'000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
