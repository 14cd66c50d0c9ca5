// Filtering as the picker does it (query changing, folded forms cached) and saving the list.
// Run a Release build: library_bench --benchmark_counters_tabular=true
#include "library/Preferences.h"
#include "library/SnippetFilter.h"
#include "library/SnippetStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

// Words in the scripts people keep snippets in; queries below hit some of them.
const QStringList words =
    QString::fromUtf8(
        "the of and to in is you that it for on with as are this be at have from or by "
        "quarterly report sales regions highlight summary meeting invoice address password "
        "café résumé naïve Straße über Grüße façade crème brûlée señor mañana ação São Paulo "
        "привет отчёт встреча адрес пароль спасибо Москва данные "
        "καλημέρα ευχαριστώ συνάντηση διεύθυνση Αθήνα "
        "東京 会議 報告 住所 ありがとう 北京 你好 谢谢 서울 감사합니다 "
        "🙂 👍 🎉 👩‍💻 🇫🇷 ✅")
        .split(u' ');

// Made-up words from syllables of several scripts, so that texts are not all alike.
QStringList makeVocabulary(std::mt19937& rng)
{
    const QStringList syllables =
        QString::fromUtf8(
            "ka lo mi ne ru sa te vi bra stre qua ion ent ing ver der sch ach é è ü ö ñ ç "
            "ка ло ми не ру ст пр ов ен ий ть ше "
            "κα λο μι νε ρο στ ου ει ία "
            "東 京 会 議 報 告 日 本 語 中 文 한 국 어")
            .split(u' ');
    std::uniform_int_distribution<int> syllable(0, int(syllables.size()) - 1);
    std::uniform_int_distribution<int> length(1, 4);
    QStringList vocabulary;
    for (int i = 0; i < 5000; ++i) {
        QString word;
        for (int n = length(rng); n > 0; --n)
            word += syllables[syllable(rng)];
        vocabulary << word;
    }
    return vocabulary;
}

// Titles of one to four words; texts of 50 to 2,000 characters, spread log-uniformly as in a
// real collection (many short replies and addresses, a few long templates).
QList<Snippet> makeSnippets(int count, unsigned seed = 42)
{
    std::mt19937 rng(seed);
    const QStringList vocabulary = makeVocabulary(rng);
    std::uniform_int_distribution<int> common(0, int(words.size()) - 1);
    std::uniform_int_distribution<int> rare(0, int(vocabulary.size()) - 1);
    std::bernoulli_distribution useCommon(0.5);
    std::uniform_int_distribution<int> titleWords(1, 4);
    std::uniform_real_distribution<double> logLength(std::log(50.0), std::log(2000.0));
    std::uniform_int_distribution<int> lineBreak(0, 11);
    const auto word = [&] { return useCommon(rng) ? words[common(rng)] : vocabulary[rare(rng)]; };
    QList<Snippet> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        QStringList title;
        for (int n = titleWords(rng); n > 0; --n)
            title << word();
        QString text;
        const auto length = qsizetype(std::exp(logLength(rng)));
        while (text.size() < length) {
            text += word();
            text += lineBreak(rng) == 0 ? u'\n' : u' ';
        }
        list.append({QUuid::createUuid(), title.join(u' '), text});
    }
    return list;
}

qsizetype totalCharacters(const QList<Snippet>& list)
{
    qsizetype n = 0;
    for (const Snippet& s : list)
        n += s.title.size() + s.text.size();
    return n;
}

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
    filterSnippets(qs[0], list); // the picker has filtered this list before
    qsizetype matched = 0;
    int i = 0;
    for (auto _ : state) {
        const QList<Snippet> result = filterSnippets(qs[i++ % qs.size()], list);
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
    for (auto _ : state) {
        state.PauseTiming();
        QList<Snippet> fresh = base;
        for (Snippet& s : fresh)
            s.id = QUuid::createUuid();
        state.ResumeTiming();
        benchmark::DoNotOptimize(filterSnippets(QStringLiteral("rep"), fresh).size());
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
    for (auto _ : state)
        store.save();
    state.counters["bytes"] = double(QFileInfo(prefs.filePath()).size());
}
BENCHMARK(BM_Save)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->ArgName("snippets")
    ->Unit(benchmark::kMillisecond);

// What one keystroke in the manager's editor costs the store: one snippet's text changes and
// the whole list is assigned and saved.
void BM_SaveAfterEdit(benchmark::State& state)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath("Keyloom.json"));
    SnippetStore store(prefs);
    QList<Snippet> list = makeSnippets(int(state.range(0)));
    store.setSnippets(list);
    qsizetype n = 0;
    for (auto _ : state) {
        list[list.size() / 2].text += QChar(char16_t(u'a' + n++ % 26));
        store.setSnippets(list);
    }
}
BENCHMARK(BM_SaveAfterEdit)->Arg(1000)->ArgName("snippets")->Unit(benchmark::kMillisecond);

// The first save of a list: every snippet encoded afresh.
void BM_SaveCold(benchmark::State& state)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath("Keyloom.json"));
    const QList<Snippet> list = makeSnippets(int(state.range(0)));
    for (auto _ : state)
        prefs.setData("snippets", SnippetStore::encode(list));
}
BENCHMARK(BM_SaveCold)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->ArgName("snippets")
    ->Unit(benchmark::kMillisecond);

} // namespace
