// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once
// Snippet collections for benchmarks: varied words in several scripts, realistic lengths.
#include "library/Snippet.h"

#include <QList>
#include <QStringList>

#include <cmath>
#include <random>

namespace sample {

// Words in the scripts people keep snippets in; queries below hit some of them.
inline const QStringList words =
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
inline QStringList makeVocabulary(std::mt19937& rng)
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

// Titles of one to four words; texts of `minLength` to `maxLength` characters, spread
// log-uniformly as in a real collection (many short replies and addresses, a few long templates).
inline QList<Snippet> makeSnippets(int count, unsigned seed = 42, double minLength = 50,
                                   double maxLength = 2000)
{
    std::mt19937 rng(seed);
    const QStringList vocabulary = makeVocabulary(rng);
    std::uniform_int_distribution<int> common(0, int(words.size()) - 1);
    std::uniform_int_distribution<int> rare(0, int(vocabulary.size()) - 1);
    std::bernoulli_distribution useCommon(0.5);
    std::uniform_int_distribution<int> titleWords(1, 4);
    std::uniform_real_distribution<double> logLength(std::log(minLength), std::log(maxLength));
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

inline qsizetype totalCharacters(const QList<Snippet>& list)
{
    qsizetype n = 0;
    for (const Snippet& s : list)
        n += s.title.size() + s.text.size();
    return n;
}

} // namespace sample
