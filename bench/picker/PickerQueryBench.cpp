// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// Cost of one query edit in the picker with 10,000 snippets: filter, model reset, first-match
// highlight and a synchronous repaint of the list (offscreen).
#include "library/Preferences.h"
#include "library/SnippetFilter.h"
#include "library/SnippetStore.h"
#include "picker/PickerView.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int snippetCount = 10000;

QList<Snippet> manySnippets()
{
    static const QStringList words{"Invoice",   "Meeting", "Résumé",    "Address", "Greeting",
                                   "Signature", "Reply",   "Follow-up", "Über",    "Café"};
    QList<Snippet> list;
    list.reserve(snippetCount);
    for (int i = 0; i < snippetCount; ++i) {
        const QString word = words[i % words.size()];
        list.append({QUuid::createUuid(), QStringLiteral("%1 %2").arg(word).arg(i),
                     QStringLiteral("Dear customer,\nthank you for your message about %1 number "
                                    "%2.\n\tKind regards")
                         .arg(word.toLower())
                         .arg(i)});
    }
    return list;
}

struct Fixture
{
    QTemporaryDir dir;
    Preferences prefs{dir.filePath("Bench.json")};
    SnippetStore store{prefs};
    PickerView view{[](const Snippet&) {}, [] {}, store};

    Fixture()
    {
        store.setSnippets(manySnippets());
        view.resize(380, 320);
        view.show();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Edits as a user types them: growing, shrinking, matching many, few and none.
const QStringList edits{"c",   "ca",   "caf", "cafe", "caf", "ca",      "c",      "",     "1", "12",
                        "123", "1234", "x",   "xy",   "",    "regards", "REGARD", "über", ""};

void BM_QueryEditRender(benchmark::State& state)
{
    Fixture& f = fixture();
    int i = 0;
    for (auto _ : state) {
        f.view.searchField()->setText(edits[i++ % edits.size()]);
        f.view.list()->viewport()->repaint();
    }
    state.SetLabel("10,000 snippets; filter + model reset + highlight + repaint");
}
BENCHMARK(BM_QueryEditRender)->Unit(benchmark::kMillisecond);

void BM_FilterOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            f.store.filter().filter(edits[i++ % edits.size()], f.store.snippets()));
}
BENCHMARK(BM_FilterOnly)->Unit(benchmark::kMillisecond);

} // namespace
