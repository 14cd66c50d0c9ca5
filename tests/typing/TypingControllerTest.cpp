// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "typing/TypingController.h"

#include "support/FakeTypingEnvironment.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

Q_DECLARE_METATYPE(DeliveryOutcome)
Q_DECLARE_METATYPE(DeliveryHandle)

#include <algorithm>
#include <cmath>
#include <numeric>
#include <limits>

namespace {

Snippet snippet(const QString& text)
{
    return Snippet{QUuid::createUuid(), QStringLiteral("title"), text};
}

TypingSettings typing(double charactersPerSecond, bool humanize)
{
    return TypingSettings{TypingMode::type, charactersPerSecond, humanize};
}

const TypingSettings pasting{TypingMode::paste, 25, true};

Keystroke u(const QString& text)
{
    return Keystroke::unicode(text);
}
const Keystroke returnKey = Keystroke::key(36);
const Keystroke tabKey = Keystroke::key(48);
const Keystroke pasteChord = Keystroke::key(9, 0x100000);

struct Outcome
{
    std::vector<Keystroke> keystrokes;
    std::vector<double> pauses;
};

// One whole delivery on an instant clock, run through the event loop to its end.
Outcome deliverToEnd(const QString& text, const TypingSettings& settings)
{
    FakeTypingEnvironment fake;
    fake.setSettings(settings);
    TypingController controller(fake.environment());
    EXPECT_NE(controller.deliver(snippet(text)), nullptr);
    EXPECT_TRUE(runEventsUntil([&] { return !controller.isTyping(); }));
    EXPECT_EQ(fake.poster()->openSessions(), 0);
    return {fake.poster()->keystrokes(), fake.clock()->requests()};
}

// A controller over a clock the test advances by hand.
class ManualDelivery : public ::testing::Test
{
protected:
    ManualDelivery() { fake.setSettings(typing(10, false)); }

    FakeTypingEnvironment fake{VirtualClock::Mode::manual};
    TypingController controller{fake.environment()};
    QSignalSpy typingSpy{&controller, &TypingController::isTypingChanged};
    QSignalSpy taskSpy{&controller, &TypingController::taskChanged};

    const std::vector<Keystroke>& posted() const { return fake.poster()->keystrokes(); }
    QList<bool> typingChanges() const
    {
        QList<bool> changes;
        for (const auto& args : typingSpy)
            changes << args.at(0).toBool();
        return changes;
    }
};

} // namespace

TEST(TypingControllerTest, EachUserPerceivedCharacterIsOneKeystroke)
{
    const struct
    {
        const char* name;
        QString text;
        std::vector<Keystroke> expected;
    } rows[] = {
        {"CR LF is one Return", "a\r\nb", {u("a"), returnKey, u("b")}},
        {"LF CR is two Returns", "a\n\rb", {u("a"), returnKey, returnKey, u("b")}},
        {"lone CR and LF press Return", "\r.\n", {returnKey, u("."), returnKey}},
        {"tab", "x\ty", {u("x"), tabKey, u("y")}},
        {"combining accent stays with its letter", "e\u0301!", {u("e\u0301"), u("!")}},
        {"a control character never takes a mark", "\r\u0301", {returnKey, u("\u0301")}},
        {"flag", "\U0001F1EB\U0001F1F7", {u("\U0001F1EB\U0001F1F7")}},
        {"ZWJ family",
         "\U0001F468\u200D\U0001F469\u200D\U0001F467",
         {u("\U0001F468\u200D\U0001F469\u200D\U0001F467")}},
        {"supplementary-plane letter", "\U0001D400", {u("\U0001D400")}},
        {"empty", "", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = deliverToEnd(row.text, typing(25, false));
        EXPECT_EQ(outcome.keystrokes, row.expected);
        EXPECT_EQ(outcome.pauses.size(), row.expected.size())
            << "every character, the last included, is followed by a pause";
    }
}

TEST(TypingControllerTest, WithoutHumanizeEveryPauseIsTheBaseInterval)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double rate;
        double pause;
    } rows[] = {{10, 0.1}, {120, 1.0 / 120}, {1, 1}, {0.5, 1}, {0, 1}, {-4, 1}, {nan, 1}};
    const QString text = "a. \n\t,!?\r\r\nz";
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "rate " << row.rate);
        const Outcome outcome = deliverToEnd(text, typing(row.rate, false));
        ASSERT_EQ(outcome.pauses.size(), 11u);
        for (const double pause : outcome.pauses)
            EXPECT_DOUBLE_EQ(pause, row.pause);
    }
}

TEST(TypingControllerTest, HumanizedPausesCoverTheirRangeForEachKindOfCharacter)
{
    // Factor ranges: letters and "\r" [0.5, 1.6]; space ×1.4; . , ! ? \n \t ×2.5; "\r\n" no extra.
    const struct
    {
        QString character;
        double low, high;
    } kinds[] = {
        {"a", 0.5, 1.6},  {" ", 0.7, 2.24}, {".", 1.25, 4.0},   {",", 1.25, 4.0},
        {"!", 1.25, 4.0}, {"?", 1.25, 4.0}, {"\t", 1.25, 4.0},  {"\n", 1.25, 4.0},
        {"\r", 0.5, 1.6}, {"x", 0.5, 1.6},  {"\r\n", 0.5, 1.6},
    };
    // "\r" is followed by "x" and "\n" by "\r\n", so the characters come back as written.
    QString text;
    const int draws = 2000;
    for (int i = 0; i < draws; ++i)
        for (const auto& kind : kinds)
            text += kind.character;

    const double base = 0.1;
    const Outcome outcome = deliverToEnd(text, typing(10, true));
    ASSERT_EQ(outcome.pauses.size(), std::size(kinds) * draws);

    for (size_t k = 0; k < std::size(kinds); ++k) {
        const auto& kind = kinds[k];
        SCOPED_TRACE(testing::Message()
                     << "character U+" << std::hex << unsigned(kind.character.back().unicode()));
        double lowest = INFINITY, highest = -INFINITY;
        for (int i = 0; i < draws; ++i) {
            const double factor = outcome.pauses[i * std::size(kinds) + k] / base;
            lowest = std::min(lowest, factor);
            highest = std::max(highest, factor);
        }
        EXPECT_GE(lowest, kind.low * (1 - 1e-9));
        EXPECT_LE(highest, kind.high * (1 + 1e-9));
        // Spread: a constant or narrowed factor fails this (chance of a false alarm ~1e-80).
        const double tenth = (kind.high - kind.low) / 10;
        EXPECT_LT(lowest, kind.low + tenth);
        EXPECT_GT(highest, kind.high - tenth);
    }
}

TEST(TypingControllerTest, ACharacterNoWindowCanTakeFailsTheDeliveryByNameAndSendsNothing)
{
    const struct
    {
        const char* name;
        QString text;
        const char* code; // nullptr: delivered as stored
    } rows[] = {
        {"NUL", QString::fromUtf16(u"ab\u0000c", 4), "U+0000"},
        {"lone high surrogate", QString(QChar(0xd800)) + "x", "U+D800"},
        {"lone low surrogate at the end", "x" + QString(QChar(0xdc01)), "U+DC01"},
        {"swapped halves", QString(QChar(0xdc00)) + QChar(0xd800), "U+DC00"},
        {"a whole pair is fine", "\U0001F600", nullptr},
    };
    for (const TypingMode mode : {TypingMode::type, TypingMode::paste}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message() << row.name << (mode == TypingMode::paste ? " (paste)" : ""));
            FakeTypingEnvironment fake;
            fake.setSettings(mode == TypingMode::paste ? pasting : typing(50, false));
            fake.poster()->setOnPost([&](const Keystroke&) { fake.pasteboard()->fetch(); });
            TypingController controller(fake.environment());
            QSignalSpy ended(&controller, &TypingController::deliveryEnded);
            controller.deliver(snippet(row.text));
            ASSERT_TRUE(runEventsUntil([&] { return ended.count() == 1; }));
            if (!row.code) {
                EXPECT_EQ(ended.at(0).at(1).value<DeliveryOutcome>(), DeliveryOutcome::finished);
                continue;
            }
            EXPECT_EQ(ended.at(0).at(1).value<DeliveryOutcome>(), DeliveryOutcome::failed);
            EXPECT_TRUE(ended.at(0).at(2).toString().contains(row.code))
                << ended.at(0).at(2).toString().toStdString();
            EXPECT_TRUE(fake.poster()->keystrokes().empty());
            EXPECT_TRUE(fake.pasteboard()->puts().empty());
        }
    }
}

TEST_F(ManualDelivery, SettingsAreReadOncePerDelivery)
{
    controller.deliver(snippet("abc"));
    drainEvents();
    fake.setSettings(TypingSettings{TypingMode::paste, 50, true});
    fake.clock()->advanceUntilIdle();

    EXPECT_EQ(posted(), (std::vector<Keystroke>{u("a"), u("b"), u("c")}));
    EXPECT_EQ(fake.clock()->requests(), (std::vector<double>{0.1, 0.1, 0.1}));
    EXPECT_EQ(fake.settingsReads(), 1);
    EXPECT_FALSE(controller.isTyping());
}

TEST_F(ManualDelivery, TypingStartsOnlyAfterDeliverReturnedAndEndsAfterTheLastPause)
{
    const DeliveryHandle handle = controller.deliver(snippet("ab"));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(controller.task(), handle);
    EXPECT_TRUE(controller.isTyping());
    EXPECT_EQ(fake.prepareCount(), 0);
    EXPECT_TRUE(posted().empty());

    drainEvents();
    EXPECT_EQ(posted(), std::vector<Keystroke>{u("a")});
    fake.clock()->advance(0.1);
    EXPECT_EQ(posted(), (std::vector<Keystroke>{u("a"), u("b")}));
    EXPECT_TRUE(controller.isTyping()) << "the last character's pause is still running";
    fake.clock()->advance(0.1);
    EXPECT_FALSE(controller.isTyping());
    EXPECT_EQ(controller.task(), handle) << "a delivery that finishes keeps its handle";
    EXPECT_EQ(typingChanges(), QList<bool>({true, false}));
}

TEST_F(ManualDelivery, StopEndsThePendingPauseAtOnceAndPostsNothingMore)
{
    const DeliveryHandle handle = controller.deliver(snippet("abc"));
    drainEvents();
    ASSERT_EQ(posted().size(), 1u);
    ASSERT_EQ(fake.clock()->pendingCount(), 1);

    controller.stop();
    EXPECT_FALSE(controller.isTyping());
    EXPECT_EQ(controller.task(), nullptr);
    EXPECT_TRUE(handle->isCancelled());
    EXPECT_EQ(typingChanges(), QList<bool>({true, false}));
    EXPECT_EQ(taskSpy.count(), 2);

    drainEvents(); // the cancelled pause ends without the clock moving
    EXPECT_EQ(fake.clock()->pendingCount(), 0);
    EXPECT_EQ(fake.clock()->now(), 0);
    EXPECT_EQ(fake.poster()->openSessions(), 0) << "the typing session must end when stopped";
    fake.clock()->advanceUntilIdle();
    EXPECT_EQ(posted().size(), 1u);
    EXPECT_EQ(typingChanges(), QList<bool>({true, false}))
        << "a cancelled delivery must not write isTyping";
}

TEST_F(ManualDelivery, DeliverDuringADeliveryReplacesItWithoutDroppingIsTyping)
{
    const DeliveryHandle first = controller.deliver(snippet("aaa"));
    drainEvents();
    ASSERT_EQ(posted(), std::vector<Keystroke>{u("a")});

    const DeliveryHandle second = controller.deliver(snippet("bb"));
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->isCancelled());
    EXPECT_EQ(controller.task(), second);
    drainEvents();
    EXPECT_EQ(posted(), (std::vector<Keystroke>{u("a"), u("b")}))
        << "the first delivery must post nothing more";
    EXPECT_TRUE(controller.isTyping());

    fake.clock()->advanceUntilIdle();
    EXPECT_EQ(posted(), (std::vector<Keystroke>{u("a"), u("b"), u("b")}));
    EXPECT_FALSE(controller.isTyping());
    EXPECT_EQ(typingChanges(), QList<bool>({true, false}))
        << "isTyping must stay true across the hand-over";
    EXPECT_EQ(controller.task(), second);

    using Event = RecordingPoster::Event;
    const std::vector<Event> expected = {
        {Event::Kind::begin, {}, "aaa"},      {Event::Kind::keystroke, u("a"), {}},
        {Event::Kind::end, {}, {}},           {Event::Kind::begin, {}, "bb"},
        {Event::Kind::keystroke, u("b"), {}}, {Event::Kind::keystroke, u("b"), {}},
        {Event::Kind::end, {}, {}},
    };
    EXPECT_EQ(fake.poster()->events(), expected);
}

TEST_F(ManualDelivery, WithoutAccessDeliverOnlyRequestsItAndLeavesEverythingAsItWas)
{
    fake.setTrusted(false);
    EXPECT_EQ(controller.deliver(snippet("x")), nullptr);
    EXPECT_EQ(fake.requestAccessCount(), 1);
    EXPECT_EQ(fake.settingsReads(), 0);
    EXPECT_FALSE(controller.isTyping());
    EXPECT_EQ(controller.task(), nullptr);

    // Also while another delivery runs: it goes on untouched.
    fake.setTrusted(true);
    const DeliveryHandle running = controller.deliver(snippet("ab"));
    drainEvents();
    typingSpy.clear();
    taskSpy.clear();
    fake.setTrusted(false);
    EXPECT_EQ(controller.deliver(snippet("zz")), nullptr);
    EXPECT_EQ(fake.requestAccessCount(), 2);
    EXPECT_EQ(controller.task(), running);
    EXPECT_FALSE(running->isCancelled());
    EXPECT_TRUE(controller.isTyping());
    EXPECT_EQ(typingSpy.count() + taskSpy.count(), 0);

    fake.clock()->advanceUntilIdle();
    EXPECT_EQ(posted(), (std::vector<Keystroke>{u("a"), u("b")}));
    EXPECT_FALSE(controller.isTyping());
}

TEST_F(ManualDelivery, StopNotifiesOnlyWhatChanges)
{
    controller.stop();
    EXPECT_EQ(typingSpy.count() + taskSpy.count(), 0);

    controller.deliver(snippet("a"));
    drainEvents();
    fake.clock()->advanceUntilIdle();
    ASSERT_FALSE(controller.isTyping());
    typingSpy.clear();
    taskSpy.clear();

    controller.stop(); // after a delivery that finished on its own
    EXPECT_EQ(controller.task(), nullptr);
    EXPECT_EQ(taskSpy.count(), 1);
    EXPECT_EQ(typingSpy.count(), 0);
}

ClipboardContents textAndImage()
{
    return ClipboardContents{{{"text/plain", "earlier"},
                              {"text/html", "<b>earlier</b>"},
                              {"image/png", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)}}};
}

TEST(TypingControllerTest, PasteBorrowsTheClipboardForOneChordAndPutsEveryFormatBack)
{
    const struct
    {
        const char* name;
        ClipboardContents before;
        QString text;
    } rows[] = {
        {"text, rich text and an image come back", textAndImage(), "snippet\twith\ttabs"},
        {"an empty clipboard stays empty", {}, "snippet"},
        {"an empty snippet is still pasted", textAndImage(), ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeTypingEnvironment fake;
        fake.setSettings(pasting);
        fake.pasteboard()->preset(row.before);
        std::vector<QString> heldAtPost;
        fake.poster()->setOnPost([&](const Keystroke&) {
            heldAtPost.push_back(fake.pasteboard()->text());
            fake.pasteboard()->fetch(); // the receiver reads the clipboard at once
        });
        TypingController controller(fake.environment());

        controller.deliver(snippet(row.text));
        EXPECT_TRUE(runEventsUntil([&] { return !controller.isTyping(); }));

        EXPECT_EQ(fake.poster()->keystrokes(), std::vector<Keystroke>{pasteChord});
        EXPECT_EQ(heldAtPost, std::vector<QString>{row.text});
        EXPECT_EQ(fake.pasteboard()->puts(), std::vector<QString>{row.text});
        EXPECT_TRUE(fake.pasteboard()->contents() == row.before);
        const double waited = std::accumulate(fake.clock()->requests().begin(),
                                              fake.clock()->requests().end(), 0.0);
        EXPECT_NEAR(waited, TypingController::pasteRestoreDelay + TypingController::pasteFetchQuiet,
                    1e-9)
            << "fetched at once: restored after the least wait and a quiet spell";
    }
}

TEST_F(ManualDelivery, TheClipboardComesBackOnlyOnceTheReceiverFetchedOrTheWaitRanOut)
{
    fake.setSettings(pasting);
    fake.pasteboard()->preset(textAndImage());
    controller.deliver(snippet("secret"));
    drainEvents();
    ASSERT_EQ(posted(), std::vector<Keystroke>{pasteChord});

    fake.clock()->advance(1.0); // a busy receiver has not asked yet
    EXPECT_TRUE(fake.pasteboard()->holdsOurs());
    EXPECT_EQ(fake.clock()->requests(),
              (std::vector<double>{TypingController::pasteRestoreDelay,
                                   TypingController::pasteFetchTimeout -
                                       TypingController::pasteRestoreDelay}))
        << "one wait for the request, no polling";
    fake.pasteboard()->fetch();
    drainEvents(); // the request wakes the wait, as requests do, from the event loop
    // A browser asks twice: the second request restarts the quiet spell.
    fake.clock()->advance(TypingController::pasteFetchQuiet - 0.2);
    EXPECT_TRUE(fake.pasteboard()->holdsOurs());
    fake.pasteboard()->fetch();
    fake.clock()->advance(TypingController::pasteFetchQuiet - 0.2);
    EXPECT_TRUE(fake.pasteboard()->holdsOurs()) << "restored while the receiver was still reading";
    fake.clock()->advance(0.25);
    EXPECT_TRUE(fake.pasteboard()->contents() == textAndImage());
    EXPECT_FALSE(controller.isTyping());

    // A request before the chord (a toolkit reading every new clipboard) is not the paste.
    fake.holdKeyboard();
    controller.deliver(snippet("secret"));
    drainEvents();
    fake.pasteboard()->fetch();
    fake.releaseKeyboard();
    drainEvents();
    ASSERT_EQ(posted().size(), 2u);
    fake.clock()->advance(TypingController::pasteFetchTimeout - 0.1);
    EXPECT_TRUE(fake.pasteboard()->holdsOurs());
    fake.clock()->advance(0.2);
    EXPECT_TRUE(fake.pasteboard()->contents() == textAndImage());

    // Nobody ever fetches: restored after the timeout, not before, and the paste failed.
    QSignalSpy ended(&controller, &TypingController::deliveryEnded);
    controller.deliver(snippet("secret"));
    drainEvents();
    fake.clock()->advance(TypingController::pasteFetchTimeout - 0.1);
    EXPECT_TRUE(fake.pasteboard()->holdsOurs());
    fake.clock()->advance(0.2);
    EXPECT_TRUE(fake.pasteboard()->contents() == textAndImage());
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(1).value<DeliveryOutcome>(), DeliveryOutcome::failed);
    EXPECT_EQ(ended.at(0).at(2).toString(), QString("The window did not take the paste."));
}

TEST_F(ManualDelivery, AClipboardReadOverAndOverComesBackSoonAfterTheFirstRead)
{
    // Where every read counts (Wayland's clipboard protocols do not name the reader), a
    // clipboard manager reading every 0.25 s would keep the snippet there for as long as it runs.
    fake.setSettings(pasting);
    fake.pasteboard()->preset(textAndImage());
    controller.deliver(snippet("secret"));
    drainEvents();
    ASSERT_EQ(posted(), std::vector<Keystroke>{pasteChord});
    fake.pasteboard()->fetch(); // the receiver
    double read = 0;
    for (; read < 10 && fake.pasteboard()->holdsOurs(); read += 0.25) {
        fake.clock()->advance(0.25);
        fake.pasteboard()->fetch(); // the clipboard manager
    }
    EXPECT_TRUE(fake.pasteboard()->contents() == textAndImage());
    // Counted from the end of the least wait after the chord, with the reads' own step.
    EXPECT_LE(read, TypingController::pasteRestoreDelay + TypingController::pasteReadLimit + 0.25)
        << "the clipboard came back only after " << read << " s of reads";
    EXPECT_FALSE(controller.isTyping());
}

TEST(TypingControllerTest, APasteIntoATerminalThatAsksFirstWaitsForTheAnswer)
{
    // A terminal asks before a multi-line paste; the user answers after 5 s.
    FakeTypingEnvironment fake{VirtualClock::Mode::manual};
    fake.setSettings(pasting);
    fake.pasteboard()->preset(textAndImage());
    TypingEnvironment environment = fake.environment();
    bool asking = false;
    environment.receiverAsks = [&] { return asking; };
    environment.pasteGesture = [] {
        TypingEnvironment::PasteGesture gesture;
        gesture.terminal = true;
        return gesture;
    };
    TypingController controller(environment);
    QSignalSpy ended(&controller, &TypingController::deliveryEnded);

    controller.deliver(snippet("one\r\ntwo\nthree"));
    drainEvents();
    EXPECT_EQ(fake.pasteboard()->puts(), std::vector<QString>{"one\ntwo\nthree"})
        << "a terminal would make two line breaks of a Windows line ending";
    asking = true;
    fake.pasteboard()->fetch(); // the terminal reads the text to decide whether to ask
    fake.clock()->advance(5.0);
    EXPECT_TRUE(fake.pasteboard()->holdsOurs()) << "put back while the user read the question";
    asking = false; // the user said yes; the terminal reads the text again a moment later
    fake.clock()->advance(0.2);
    EXPECT_TRUE(fake.pasteboard()->holdsOurs()) << "put back before the terminal read it again";
    fake.pasteboard()->fetch();
    fake.clock()->advanceUntilIdle();
    EXPECT_TRUE(fake.pasteboard()->contents() == textAndImage());
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(1).value<DeliveryOutcome>(), DeliveryOutcome::finished);

    // Nobody answers: the clipboard comes back after the longer wait, and the paste failed.
    asking = true;
    controller.deliver(snippet("x"));
    drainEvents();
    fake.clock()->advance(TypingController::pasteAnswerTimeout - 1);
    EXPECT_TRUE(fake.pasteboard()->holdsOurs());
    fake.clock()->advanceUntilIdle();
    EXPECT_TRUE(fake.pasteboard()->contents() == textAndImage());
    ASSERT_EQ(ended.count(), 2);
    EXPECT_EQ(ended.at(1).at(1).value<DeliveryOutcome>(), DeliveryOutcome::failed);
}

TEST_F(ManualDelivery, AStoppedPasteSendsNoChordAfterwardsAndRestoresAfterAGrace)
{
    fake.setSettings(pasting);
    fake.pasteboard()->preset(textAndImage());
    QSignalSpy ended(&controller, &TypingController::deliveryEnded);

    // Stopped while the paste chord waits for the user's keys: no chord, restored at once.
    fake.holdKeyboard();
    controller.deliver(snippet("secret"));
    drainEvents();
    ASSERT_TRUE(fake.pasteboard()->holdsOurs());
    controller.stop();
    drainEvents();
    fake.releaseKeyboard();
    drainEvents();
    EXPECT_TRUE(posted().empty());
    EXPECT_TRUE(fake.pasteboard()->contents() == textAndImage());

    // Stopped after the chord: the receiver may be reading, so the restore waits a grace.
    controller.deliver(snippet("secret"));
    drainEvents();
    ASSERT_EQ(posted(), std::vector<Keystroke>{pasteChord});
    controller.stop();
    fake.clock()->advance(TypingController::pasteRestoreDelay);
    EXPECT_TRUE(fake.pasteboard()->holdsOurs()) << "restored before the receiver could fetch";
    fake.clock()->advance(TypingController::pasteStopGrace + 0.05);
    EXPECT_TRUE(fake.pasteboard()->contents() == textAndImage());
    EXPECT_EQ(posted().size(), 1u);
    ASSERT_EQ(ended.count(), 2);
    EXPECT_EQ(ended.at(1).at(1).value<DeliveryOutcome>(), DeliveryOutcome::stopped);
}

TEST_F(ManualDelivery, AWaitForTheKeyboardIsToldWhileItLasts)
{
    QSignalSpy waiting(&controller, &TypingController::waitingChanged);
    controller.deliver(snippet("ab"));
    drainEvents();
    EXPECT_EQ(waiting.count(), 0) << "a keyboard that is free at once is no wait";
    fake.holdKeyboard();
    fake.clock()->advance(0.2);
    drainEvents();
    ASSERT_EQ(waiting.count(), 1);
    EXPECT_TRUE(waiting.at(0).at(0).toBool());
    fake.releaseKeyboard();
    drainEvents();
    ASSERT_EQ(waiting.count(), 2);
    EXPECT_FALSE(waiting.at(1).at(0).toBool());
}

TEST_F(ManualDelivery, APrepareThatTakesMoreThanAMomentIsToldAsAWait)
{
    // The hot key's keys still down when the delivery begins: the prepare waits for them.
    QSignalSpy waiting(&controller, &TypingController::waitingChanged);
    fake.setHoldPrepare(true);
    controller.deliver(snippet("ab"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return waiting.count() == 1; }, 2000));
    EXPECT_TRUE(waiting.at(0).at(0).toBool());
    fake.releasePrepare();
    drainEvents();
    ASSERT_EQ(waiting.count(), 2);
    EXPECT_FALSE(waiting.at(1).at(0).toBool());
    fake.clock()->advanceUntilIdle();
    EXPECT_EQ(posted().size(), 2u);
}

TEST_F(ManualDelivery, ACopyMadeDuringThePasteIsNotOverwritten)
{
    fake.setSettings(pasting);
    fake.pasteboard()->preset(textAndImage());
    controller.deliver(snippet("secret"));
    drainEvents();
    fake.pasteboard()->copyByOthers("newer");
    fake.clock()->advanceUntilIdle();
    EXPECT_EQ(fake.pasteboard()->text(), QString("newer"));
    EXPECT_EQ(fake.pasteboard()->restores(), 1);
}

TEST_F(ManualDelivery, AClipboardThatCannotBeSavedIsNotTouchedAndTheDeliveryFails)
{
    fake.setSettings(pasting);
    fake.pasteboard()->preset(textAndImage());
    fake.pasteboard()->failSaves("too large");
    QSignalSpy ended(&controller, &TypingController::deliveryEnded);
    controller.deliver(snippet("secret"));
    drainEvents();
    EXPECT_TRUE(posted().empty());
    EXPECT_TRUE(fake.pasteboard()->puts().empty());
    EXPECT_FALSE(controller.isTyping());
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(1).value<DeliveryOutcome>(), DeliveryOutcome::failed);
    EXPECT_EQ(ended.at(0).at(2).toString(), QString("too large"));
}

// A keyboard that reaches only its layout: every character it cannot type is pasted, in runs,
// in the middle of typing, and the user's clipboard comes back at the end.
TEST(TypingControllerTest, CharactersTheKeyboardCannotTypeArePastedInRuns)
{
    const auto ascii = [](const QString& c) { return c.size() == 1 && c.front().unicode() < 128; };
    const struct
    {
        const char* name;
        QString text;
        std::vector<Keystroke> keystrokes;
        std::vector<QString> puts;
    } rows[] = {
        {"runs between typed characters", "ab\u00e9\u00e8c\u03a9",
         {u("a"), u("b"), pasteChord, u("c"), pasteChord},
         {"\u00e9\u00e8", "\u03a9"}},
        {"starts off the layout; Return and Tab are still typed", "\u017c\nx\t\U0001F680",
         {pasteChord, returnKey, u("x"), tabKey, pasteChord},
         {"\u017c", "\U0001F680"}},
        {"nothing off the layout leaves the clipboard alone", "plain", 
         {u("p"), u("l"), u("a"), u("i"), u("n")}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeTypingEnvironment fake;
        fake.setSettings(typing(120, true));
        fake.pasteboard()->preset(textAndImage());
        fake.poster()->setTypeable(ascii);
        std::vector<QString> heldAtChord;
        fake.poster()->setOnPost([&](const Keystroke& keystroke) {
            if (keystroke == pasteChord) {
                heldAtChord.push_back(fake.pasteboard()->text());
                fake.pasteboard()->fetch();
            }
        });
        TypingController controller(fake.environment());
        QSignalSpy ended(&controller, &TypingController::deliveryEnded);
        controller.deliver(snippet(row.text));
        EXPECT_TRUE(runEventsUntil([&] { return !controller.isTyping(); }));

        EXPECT_EQ(fake.poster()->keystrokes(), row.keystrokes);
        EXPECT_EQ(fake.pasteboard()->puts(), row.puts);
        EXPECT_EQ(heldAtChord, row.puts) << "each chord pastes its own run";
        EXPECT_TRUE(fake.pasteboard()->contents() == textAndImage());
        EXPECT_EQ(fake.pasteboard()->saves(), row.puts.empty() ? 0 : 1);
        EXPECT_EQ(fake.poster()->openSessions(), 0);
        ASSERT_EQ(ended.count(), 1);
        EXPECT_EQ(ended.at(0).at(1).value<DeliveryOutcome>(), DeliveryOutcome::finished);
    }
}

// A character that can be neither typed nor pasted ends the delivery as failed, naming it;
// nothing after it is typed and the user's clipboard is back.
TEST(TypingControllerTest, ACharacterThatCannotBeDeliveredFailsTheDeliveryNamingIt)
{
    enum class Fault { noPasteboard, saveFails, neverFetched };
    const struct
    {
        const char* name;
        Fault fault;
        const char* reasonPart;
    } rows[] = {
        {"no clipboard", Fault::noPasteboard, "no clipboard"},
        {"clipboard cannot be saved", Fault::saveFails, "too large"},
        {"the window never takes the paste", Fault::neverFetched, "could not be pasted"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeTypingEnvironment fake;
        fake.setSettings(typing(120, false));
        fake.pasteboard()->preset(textAndImage());
        fake.poster()->setTypeable([](const QString& c) { return c != "\u00df"; });
        TypingEnvironment environment = fake.environment();
        if (row.fault == Fault::noPasteboard)
            environment.pasteboard = nullptr;
        if (row.fault == Fault::saveFails)
            fake.pasteboard()->failSaves("too large");
        TypingController controller(environment);
        QSignalSpy ended(&controller, &TypingController::deliveryEnded);
        controller.deliver(snippet("a\u00dfb"));
        EXPECT_TRUE(runEventsUntil([&] { return !controller.isTyping(); }));

        EXPECT_EQ(fake.poster()->keystrokes().front(), u("a"));
        EXPECT_EQ(std::count(fake.poster()->keystrokes().begin(),
                             fake.poster()->keystrokes().end(), u("b")),
                  0);
        EXPECT_TRUE(fake.pasteboard()->contents() == textAndImage());
        EXPECT_EQ(fake.poster()->openSessions(), 0);
        ASSERT_EQ(ended.count(), 1);
        EXPECT_EQ(ended.at(0).at(1).value<DeliveryOutcome>(), DeliveryOutcome::failed);
        const QString reason = ended.at(0).at(2).toString();
        EXPECT_TRUE(reason.contains("U+00DF")) << reason.toStdString();
        EXPECT_TRUE(reason.contains(row.reasonPart)) << reason.toStdString();
    }
}

TEST_F(ManualDelivery, StoppedWhilePreparingSendsNothingAndLeavesTheClipboardAlone)
{
    fake.setHoldPrepare(true);
    controller.deliver(snippet("abc"));
    drainEvents();
    ASSERT_EQ(fake.prepareCount(), 1);
    controller.stop();
    drainEvents();
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(fake.poster()->openSessions(), 0);

    fake.setSettings(pasting);
    fake.pasteboard()->presetText("earlier");
    controller.deliver(snippet("secret"));
    drainEvents();
    controller.stop();
    drainEvents();
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(fake.pasteboard()->text(), QString("earlier"));
    EXPECT_EQ(fake.clock()->pendingCount(), 0);
    EXPECT_EQ(typingChanges(), QList<bool>({true, false, true, false}));
}

// Every delivery ends exactly once, as finished, stopped (also when replaced) or failed.
TEST_F(ManualDelivery, EveryDeliveryReportsHowItEndedExactlyOnce)
{
    QSignalSpy ended(&controller, &TypingController::deliveryEnded);
    const auto outcomes = [&] {
        std::vector<std::pair<DeliveryOutcome, QString>> list;
        for (const auto& args : ended)
            list.emplace_back(args.at(1).value<DeliveryOutcome>(), args.at(2).toString());
        return list;
    };
    using O = DeliveryOutcome;

    const DeliveryHandle finished = controller.deliver(snippet("a"));
    drainEvents();
    fake.clock()->advanceUntilIdle();
    const DeliveryHandle replaced = controller.deliver(snippet("aaa"));
    drainEvents();
    const DeliveryHandle stopped = controller.deliver(snippet("bbb"));
    drainEvents();
    controller.stop();
    drainEvents();
    fake.clock()->advanceUntilIdle();

    // A character the poster cannot send ends the delivery; nothing after it is typed.
    fake.poster()->clear();
    fake.poster()->setFailure([](const Keystroke& k) -> PostFailure {
        if (k.text == QString("€"))
            return QString("“€” could not be typed");
        return std::nullopt;
    });
    const DeliveryHandle failed = controller.deliver(snippet("ab€cd"));
    drainEvents();
    fake.clock()->advanceUntilIdle();
    EXPECT_EQ(posted(), (std::vector<Keystroke>{u("a"), u("b")}));
    EXPECT_FALSE(controller.isTyping());
    EXPECT_EQ(fake.poster()->openSessions(), 0);

    EXPECT_EQ(outcomes(), (std::vector<std::pair<O, QString>>{{O::finished, ""},
                                                             {O::stopped, ""},
                                                             {O::stopped, ""},
                                                             {O::failed, "“€” could not be typed"}}));
    ASSERT_EQ(ended.count(), 4);
    EXPECT_EQ(ended.at(0).at(0).value<DeliveryHandle>(), finished);
    EXPECT_EQ(ended.at(1).at(0).value<DeliveryHandle>(), replaced);
    EXPECT_EQ(ended.at(2).at(0).value<DeliveryHandle>(), stopped);
    EXPECT_EQ(ended.at(3).at(0).value<DeliveryHandle>(), failed);
}

TEST_F(ManualDelivery, KeystrokesWaitWhileTheKeyboardIsNotFree)
{
    QSignalSpy ended(&controller, &TypingController::deliveryEnded);
    fake.holdKeyboard(); // the user holds Ctrl+Alt on the way to another hot key
    const DeliveryHandle first = controller.deliver(snippet("aaa"));
    drainEvents();
    fake.clock()->advanceUntilIdle();
    EXPECT_TRUE(posted().empty());

    // The second hot key replaces the first, which sends nothing; the second waits too.
    controller.deliver(snippet("bb"));
    drainEvents();
    EXPECT_TRUE(posted().empty());
    fake.releaseKeyboard();
    drainEvents();
    fake.clock()->advanceUntilIdle();
    EXPECT_EQ(posted(), (std::vector<Keystroke>{u("b"), u("b")}));
    ASSERT_EQ(ended.count(), 2);
    EXPECT_EQ(ended.at(0).at(0).value<DeliveryHandle>(), first);
    EXPECT_EQ(ended.at(0).at(1).value<DeliveryOutcome>(), DeliveryOutcome::stopped);

    // Held too long: the delivery fails with the reason and types nothing more.
    fake.poster()->clear();
    fake.holdKeyboard();
    controller.deliver(snippet("cc"));
    drainEvents();
    fake.giveUpKeyboard("Ctrl was held down");
    drainEvents();
    fake.clock()->advanceUntilIdle();
    EXPECT_TRUE(posted().empty());
    EXPECT_FALSE(controller.isTyping());
    ASSERT_EQ(ended.count(), 3);
    EXPECT_EQ(ended.at(2).at(1).value<DeliveryOutcome>(), DeliveryOutcome::failed);
    EXPECT_EQ(ended.at(2).at(2).toString(), QString("Ctrl was held down"));
}

TEST_F(ManualDelivery, APickedSnippetWaitsForItsWindowAndFailsWhenItDoesNotComeBack)
{
    QSignalSpy ended(&controller, &TypingController::deliveryEnded);
    quint64 active = 7;
    TypingEnvironment environment = fake.environment();
    environment.awaitActiveWindow = [&active](quint64 window, CancellationPtr,
                                              TypingEnvironment::Cleared done) {
        done(window == active ? PostFailure() : PostFailure("the window did not come back"));
    };
    TypingController picked(environment);
    QSignalSpy pickedEnded(&picked, &TypingController::deliveryEnded);

    picked.deliver(snippet("a"), std::nullopt, 7);
    drainEvents();
    EXPECT_EQ(posted(), std::vector<Keystroke>{u("a")});
    fake.clock()->advanceUntilIdle();

    picked.deliver(snippet("b"), std::nullopt, 9);
    drainEvents();
    fake.clock()->advanceUntilIdle();
    EXPECT_EQ(posted(), std::vector<Keystroke>{u("a")}) << "nothing typed into another window";
    EXPECT_FALSE(picked.isTyping());
    ASSERT_EQ(pickedEnded.count(), 2);
    EXPECT_EQ(pickedEnded.at(1).at(1).value<DeliveryOutcome>(), DeliveryOutcome::failed);
    EXPECT_EQ(ended.count(), 0);
}

TEST_F(ManualDelivery, ShutDownUndoesTheRunningDeliveryAtOnce)
{
    QSignalSpy ended(&controller, &TypingController::deliveryEnded);
    controller.deliver(snippet("abc"));
    drainEvents();
    ASSERT_EQ(fake.poster()->openSessions(), 1);
    controller.shutDown(); // no event loop turn after this
    EXPECT_EQ(fake.poster()->openSessions(), 0) << "Caps Lock and the keymap come back now";
    EXPECT_FALSE(controller.isTyping());
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(1).value<DeliveryOutcome>(), DeliveryOutcome::stopped);

    fake.setSettings(pasting);
    fake.pasteboard()->preset(textAndImage());
    controller.deliver(snippet("secret"));
    drainEvents();
    ASSERT_TRUE(fake.pasteboard()->holdsOurs());
    controller.shutDown();
    EXPECT_TRUE(fake.pasteboard()->contents() == textAndImage());
    drainEvents();
    fake.clock()->advanceUntilIdle();
    EXPECT_EQ(fake.pasteboard()->restores(), 1) << "restored once, not again when it winds down";
    EXPECT_EQ(ended.count(), 2);
}

TEST(TypingControllerTest, TheEventLoopKeepsRunningBetweenKeystrokes)
{
    // Real timers: the null environment's waits, made trusted, with a recording poster.
    auto poster = std::make_shared<RecordingPoster>();
    TypingEnvironment environment = TypingEnvironment::null();
    environment.poster = poster;
    environment.isTrusted = [] { return true; };
    environment.settings = [] { return typing(120, false); };
    TypingController controller(environment);

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(0);
    std::vector<int> ticksAtPost;
    poster->setOnPost([&](const Keystroke&) { ticksAtPost.push_back(ticks); });

    controller.deliver(snippet("abc"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.isTyping(); }, 5000));
    ASSERT_EQ(ticksAtPost.size(), 3u);
    EXPECT_LT(ticksAtPost[0], ticksAtPost[1]);
    EXPECT_LT(ticksAtPost[1], ticksAtPost[2]);
}

// Every started delivery reports how it ended, exactly once: finished, or stopped when stop or a
// later deliver cut it short.
TEST_F(ManualDelivery, EachStartedDeliveryReportsItsEndOnce)
{
    std::vector<std::pair<DeliveryHandle, DeliveryOutcome>> ended;
    QObject::connect(&controller, &TypingController::deliveryEnded,
                     [&](DeliveryHandle handle, DeliveryOutcome outcome, const QString&) {
                         ended.emplace_back(handle, outcome);
                     });

    const DeliveryHandle replaced = controller.deliver(snippet("aaa"));
    drainEvents();
    const DeliveryHandle stopped = controller.deliver(snippet("bbb"));
    drainEvents();
    controller.stop();
    drainEvents();
    const DeliveryHandle finished = controller.deliver(snippet("c"));
    drainEvents();
    fake.clock()->advanceUntilIdle();
    drainEvents();

    using Ended = std::pair<DeliveryHandle, DeliveryOutcome>;
    EXPECT_EQ(ended, (std::vector<Ended>{{replaced, DeliveryOutcome::stopped},
                                         {stopped, DeliveryOutcome::stopped},
                                         {finished, DeliveryOutcome::finished}}));

    fake.setTrusted(false);
    EXPECT_EQ(controller.deliver(snippet("x")), nullptr);
    drainEvents();
    EXPECT_EQ(ended.size(), 3u) << "a delivery that never started reports nothing";
}

TEST_F(ManualDelivery, AModeGivenToDeliverOverridesTheSettingForThatDeliveryOnly)
{
    fake.pasteboard()->presetText(QStringLiteral("mine"));
    controller.deliver(snippet("ab"), TypingMode::paste);
    drainEvents();
    fake.clock()->advanceUntilIdle();
    drainEvents();
    EXPECT_EQ(posted(), std::vector<Keystroke>{pasteChord});

    fake.setSettings(pasting);
    controller.deliver(snippet("ab"), TypingMode::type);
    drainEvents();
    fake.clock()->advanceUntilIdle();
    drainEvents();
    EXPECT_EQ(posted(), (std::vector<Keystroke>{pasteChord, u("a"), u("b")}));
}
