// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "typing/TypingController.h"

#include "support/FakeTypingEnvironment.h"

#include <QCoreApplication>
#include <QUuid>

#include <benchmark/benchmark.h>

namespace {

// `count` user-perceived characters: letters, spaces, punctuation, tabs, line breaks, combining
// marks and emoji.
QString sampleText(int count)
{
    static const QString characters[] = {
        "w", "o", " ", "e\u0301", ".", "\t", "\r\n", "\U0001F1EB\U0001F1F7", "\n", "d"};
    QString text;
    for (int i = 0; i < count; ++i)
        text += characters[i % std::size(characters)];
    return text;
}

// One whole type-mode delivery; the figure that matters is the time per character, to set
// against the 8.3 ms interval of the fastest rate.
void deliveryPerCharacter(benchmark::State& state, bool humanize)
{
    const int count = int(state.range(0));
    const QString text = sampleText(count);
    for (auto _ : state) {
        FakeTypingEnvironment fake;
        fake.setSettings(TypingSettings{TypingMode::type, 120, humanize});
        TypingController controller(fake.environment());
        controller.deliver(Snippet{QUuid(), QStringLiteral("bench"), text});
        if (!runEventsUntil([&] { return !controller.isTyping(); })) {
            state.SkipWithError("delivery did not finish");
            break;
        }
        if (fake.poster()->keystrokes().size() != size_t(count)) {
            state.SkipWithError("wrong number of keystrokes");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK_CAPTURE(deliveryPerCharacter, steady, false)->Arg(1000);
BENCHMARK_CAPTURE(deliveryPerCharacter, humanized, true)->Arg(1000);
