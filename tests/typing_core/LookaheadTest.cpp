// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "typing/core/Lookahead.h"
#include "typing/core/NamedKeys.h"

#include <gtest/gtest.h>

namespace {
using KeySym = Lookahead::KeySym;

// Code points from U+0100 up are off the layout: each needs its keysym on a spare key.
std::vector<KeySym> missing(char32_t codePoint)
{
    if (codePoint < 0x100)
        return {};
    return {keysymForCodePoint(codePoint)};
}

// `repeats` times a character the layout lacks, then another one.
QString text(int repeats)
{
    return QString(repeats, QChar(0x101)) + QChar(0x102);
}

TEST(LookaheadTest, FollowsTheTextAndSkipsKeysThatNeedNoSpare)
{
    Lookahead lookahead;
    lookahead.begin(QStringLiteral("a\u0101\n\tb\u0102"), missing);
    EXPECT_EQ(std::vector<KeySym>(lookahead.rest().begin(), lookahead.rest().end()),
              (std::vector<KeySym>{0x1000101, 0x1000102}));
    lookahead.advance(U'a');
    lookahead.advance(U'x'); // not the next one of the text (typed outside it): no move
    lookahead.advance(0x101);
    EXPECT_EQ(lookahead.restAfter({7}), (std::vector<KeySym>{7, 0x1000102}));
    lookahead.advance(U'b');
    lookahead.advance(0x102);
    EXPECT_TRUE(lookahead.rest().empty());
    lookahead.begin(QStringLiteral("\u0103"), missing);
    lookahead.clear();
    EXPECT_TRUE(lookahead.rest().empty());
}

// Bindings go out in batches: at once for what is needed within the urgent horizon (in missing
// keysyms), further ahead only once a quarter of the spare keys may take new symbols, never for
// what is beyond the batch horizon.
TEST(LookaheadTest, BindsAheadInBatches)
{
    struct Row
    {
        const char* name;
        int before;     // missing keysyms, all bound, before the unbound one
        int rebindable; // of the 8 spare keys; the others have presses in flight
        bool expected;
        std::size_t urgent = Lookahead::urgentHorizon;
        std::size_t batch = Lookahead::batchHorizon;
    };
    const int urgent = int(Lookahead::urgentHorizon);
    const Row rows[] = {
        {"needed soon", urgent - 1, 0, true},
        {"needed later, a quarter of the keys free", urgent + 8, 2, true},
        {"needed later, keys in flight", urgent + 8, 1, false},
        {"beyond the horizon", int(Lookahead::batchHorizon) + 1, 8, false},
        // Where a key must go quiet first, binding does not wait for a quarter of them.
        {"needed later, keys quieting", urgent + 8, 1, true, 64, 64},
        {"beyond that horizon", 65, 8, false, 64, 64},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<unsigned> keycodes{10, 11, 12, 13, 14, 15, 16, 17};
        SpareKeyAllocator spare(
            [&](unsigned keycode) { return keycode < 10u + unsigned(row.rebindable); }, keycodes,
            2);
        // The repeated keysym is bound; every other level holds something the text lacks.
        std::vector<KeySym> bound{keysymForCodePoint(0x101)};
        for (KeySym keysym = 1; keysym < 16; ++keysym)
            bound.push_back(keysym);
        spare.plan(bound);
        ASSERT_EQ(spare.boundCount(), keycodes.size());

        Lookahead lookahead(row.urgent, row.batch);
        lookahead.begin(text(row.before), missing);
        EXPECT_EQ(lookahead.wantsBinding(spare), row.expected);
        // Once typing reaches it, it is needed soon whatever the keys.
        for (int i = 0; i < row.before; ++i)
            lookahead.advance(0x101);
        EXPECT_TRUE(lookahead.wantsBinding(spare));
        lookahead.advance(0x102);
        EXPECT_FALSE(lookahead.wantsBinding(spare)) << "nothing is left to bind";
    }
}
} // namespace
