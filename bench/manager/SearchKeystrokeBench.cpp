// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// Cost of one keystroke in the manager's search with N snippets: the filter, the list's rows
// (only the matches are rows) and a synchronous repaint of the list (offscreen). Each
// iteration types one character and takes it back, so the query keeps its length.
// Run: build/bench/manager/bench_manager_search
#include "library/Preferences.h"
#include "library/SnippetStore.h"
#include "manager/ContentView.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_SearchKeystroke(benchmark::State& state)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("Bench.json")));
    SnippetStore store(prefs);
    QList<Snippet> list;
    for (int i = 0; i < state.range(0); ++i) {
        list.append({QUuid::createUuid(), QStringLiteral("Snippet %1").arg(i),
                     QStringLiteral("Dear customer, thank you for message %1. Zo\u00EB").arg(i)});
    }
    store.setSnippets(list);
    ContentView view(store);
    view.resize(800, 600);
    view.show();
    QLineEdit* search = view.searchField();
    search->setText(QStringLiteral("message 1")); // about a tenth of the snippets match
    for (auto _ : state) {
        search->setText(QStringLiteral("message 12"));
        view.listView()->viewport()->repaint();
        search->setText(QStringLiteral("message 1"));
        view.listView()->viewport()->repaint();
    }
    state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_SearchKeystroke)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
