// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// Filtering as the picker does it (query changing, folded forms cached) and saving the list.
// Run a Release build: library_bench --benchmark_counters_tabular=true
#include "library/Preferences.h"
#include "library/SnippetFilter.h"
#include "library/SnippetStore.h"
#include "library/TypingSettings.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "SampleLibrary.h"

namespace {

using sample::makeSnippets;
using sample::totalCharacters;

const QStringList& queries(int length)
{
    // Two queries of each length, alternated so that every call sees a changed query.
    static const QStringList one{"e", "а"}; // Latin e, Cyrillic a
    static const QStringList three{"rep", "отч"};
    static const QStringList eight{"quarterl", "straßenb"};
    return length == 1 ? one : length == 3 ? three : eight;
}

void BM_FilterWarm(benchmark::State& state)
{
    const QList<Snippet> list = makeSnippets(int(state.range(0)));
    const QStringList& qs = queries(int(state.range(1)));
    SnippetFilter folds;
    folds.filter(qs[0], list); // the picker has filtered this list before
    qsizetype matched = 0;
    int i = 0;
    for (auto _ : state) {
        const QList<Snippet> result = folds.filter(qs[i++ % qs.size()], list);
        matched += result.size();
        benchmark::DoNotOptimize(result.constData());
    }
    state.counters["matched"] = benchmark::Counter(double(matched) / double(state.iterations()));
    state.counters["chars"] = double(totalCharacters(list));
}
BENCHMARK(BM_FilterWarm)
    ->ArgsProduct({{1000, 10000}, {1, 3, 8}})
    ->ArgNames({"snippets", "query"})
    ->Unit(benchmark::kMicrosecond);

// The first filtering of a list nobody has filtered yet: every snippet is folded.
void BM_FilterCold(benchmark::State& state)
{
    const QList<Snippet> base = makeSnippets(int(state.range(0)));
    SnippetFilter folds;
    for (auto _ : state) {
        state.PauseTiming();
        QList<Snippet> fresh = base;
        for (Snippet& s : fresh)
            s.id = QUuid::createUuid();
        state.ResumeTiming();
        benchmark::DoNotOptimize(folds.filter(QStringLiteral("rep"), fresh).size());
    }
}
BENCHMARK(BM_FilterCold)->Arg(1000)->Arg(10000)->ArgName("snippets")->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath("Keyloom.json"));
    SnippetStore store(prefs);
    store.setSnippets(makeSnippets(int(state.range(0))));
    state.counters["chars"] = double(totalCharacters(store.snippets()));
    for (auto _ : state) {
        store.save();
        store.flush();
    }
    state.counters["bytes"] = double(QFileInfo(prefs.filePath()).size());
}
BENCHMARK(BM_Save)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->ArgName("snippets")
    ->Unit(benchmark::kMillisecond);

// What one keystroke in the manager's editor costs the store: one snippet's text changes; the
// write follows once typing pauses, so it is not part of the keystroke.
void BM_EditorUpdate(benchmark::State& state)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath("Keyloom.json"));
    SnippetStore store(prefs);
    store.setSnippets(makeSnippets(int(state.range(0))));
    const Snippet edited = store.snippets()[store.snippets().size() / 2];
    QString text = edited.text;
    qsizetype n = 0;
    for (auto _ : state) {
        text += QChar(char16_t(u'a' + n++ % 26));
        store.update(edited.id, edited.title, text);
    }
}
BENCHMARK(BM_EditorUpdate)->Arg(1000)->ArgName("snippets")->Unit(benchmark::kMicrosecond);

// The first save of a list: every snippet encoded afresh.
void BM_SaveCold(benchmark::State& state)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath("Keyloom.json"));
    const QList<Snippet> list = makeSnippets(int(state.range(0)));
    for (auto _ : state) {
        prefs.setData("snippets", SnippetStore::encode(list));
        prefs.flush();
    }
}
BENCHMARK(BM_SaveCold)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->ArgName("snippets")
    ->Unit(benchmark::kMillisecond);

// What a delivery's read of the typing settings costs (three values): the file is looked at
// only when something happened to it.
void BM_ReadSettings(benchmark::State& state)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath("Keyloom.json"));
    prefs.setString(QString::fromLatin1(TypingKeys::mode), QStringLiteral("paste"));
    prefs.setNumber(QString::fromLatin1(TypingKeys::speed), 40);
    prefs.flush();
    for (auto _ : state)
        benchmark::DoNotOptimize(TypingSettings::load(prefs));
}
BENCHMARK(BM_ReadSettings)->Unit(benchmark::kNanosecond);

// Start-up cost of a large library: reading the file and decoding the list (texts of 20 to 500
// characters).
void BM_LoadStore(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Keyloom.json");
    {
        Preferences prefs(path);
        prefs.setData("snippets",
                      SnippetStore::encode(makeSnippets(int(state.range(0)), 42, 20, 500)));
    }
    state.counters["bytes"] = double(QFileInfo(path).size());
    for (auto _ : state) {
        Preferences prefs(path);
        SnippetStore store(prefs);
        benchmark::DoNotOptimize(store.snippets().size());
    }
}
BENCHMARK(BM_LoadStore)->Arg(100000)->ArgName("snippets")->Unit(benchmark::kMillisecond);

} // namespace
