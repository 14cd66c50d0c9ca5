/*
 * Checks the default chords, Ctrl+Alt with space or a digit, from registration to effect. A fake
 * backend stands in for the system: it records the grabs and fires a press on request. A digit
 * picks a snippet from the shared store and ends in a typing environment whose poster only logs
 * the text, while space opens and closes the panel of the shared picker. Store, picker and log
 * outlive a single test, so each test sets or checks the state it needs.
 */
#include "hotkeys/HotKeyCenter.h"
#include "library/SnippetStore.h"
#include "picker/PickerController.h"
#include "picker/PickerPanel.h"
#include "support/FakeHotKeyBackend.h"
#include "typing/TypingController.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t ctrlAlt = HotKeyCenter::defaultModifiers;
constexpr uint32_t space = HotKeyCenter::keyCodeSpace;
uint32_t digit(int n) // the key code of digit n, 1…9
{
    return HotKeyCenter::digitKeyCodes[n - 1];
}

// Records the text of every delivery the shared typing controller starts.
class DeliveryLog : public KeystrokePosting
{
public:
    PostFailure post(const Keystroke&) override { return std::nullopt; }
    PostFailure beginTyping(const QString& text) override
    {
        texts.append(text);
        return std::nullopt;
    }
    QStringList texts;
};

DeliveryLog& deliveries()
{
    // Built once; deliveries() has to run before the first delivery so that this provider is in
    // place.
    static const auto log = [] {
        auto poster = std::make_shared<DeliveryLog>();
        TypingEnvironment::setLiveProvider([poster] {
            TypingEnvironment env = TypingEnvironment::null();
            env.poster = poster;
            env.isTrusted = [] { return true; };
            env.requestAccess = [] {};
            env.settings = [] { return TypingSettings{TypingMode::type, 120, false}; };
            env.prepare = [](CancellationPtr, TypingEnvironment::Done done) {
                // Calls done from the event loop, not from inside prepare(). sleep below does the
                // same and ignores the duration, so typing takes almost no time.
                QTimer::singleShot(0, done);
            };
            env.sleep = [](double, CancellationPtr, TypingEnvironment::Done done) {
                QTimer::singleShot(0, done);
            };
            return env;
        });
        return poster;
    }();
    return *log;
}

Snippet snippet(const QString& name)
{
    return {QUuid::createUuid(), name, name + QStringLiteral(" text")};
}

// Presses a chord and lets the delivery it starts reach the poster.
QStringList press(FakeHotKeyBackend& backend, uint32_t keyCode)
{
    // Clearing first means an empty result says that this press started no delivery.
    deliveries().texts.clear();
    backend.press(keyCode, ctrlAlt);
    QTest::qWait(20);
    return deliveries().texts;
}

TEST(DefaultHotKeys, TenChordsInOrderWithIdsOneToTen)
{
    auto backend = std::make_shared<FakeHotKeyBackend>();
    HotKeyCenter center(backend);
    center.registerDefaultHotKeys();

    // Plain numbers, so a changed constant in HotKeyCenter is noticed here. Space comes first with
    // id 1, and digit n has id n + 1.
    const QList<uint32_t> keyCodes{49, 18, 19, 20, 21, 23, 22, 26, 28, 25};
    ASSERT_EQ(backend->grabs().size(), 10);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(backend->grabs()[i].id, uint32_t(i + 1));
        EXPECT_EQ(backend->grabs()[i].keyCode, keyCodes[i]);
        EXPECT_EQ(backend->grabs()[i].modifiers, 0x1800u);
    }
}

TEST(DefaultHotKeys, DigitsTypeTheSnippetStandingAtTheirPositionWhenPressed)
{
    deliveries();
    SnippetStore& store = SnippetStore::shared();
    const QList<Snippet> four{snippet("A"), snippet("B"), snippet("C"), snippet("D")};
    store.setSnippets(four);

    auto backend = std::make_shared<FakeHotKeyBackend>();
    backend->refuse(digit(3), ctrlAlt); // another program owns Ctrl+Alt+3
    HotKeyCenter center(backend);
    center.registerDefaultHotKeys();
    // The refused digit 3 would have had id 4; the other chords keep their ids and the gap stays.
    EXPECT_EQ(center.refs(), (QList<uint32_t>{1, 2, 3, 5, 6, 7, 8, 9, 10}));

    EXPECT_EQ(press(*backend, digit(1)), QStringList{"A text"});
    EXPECT_EQ(press(*backend, digit(3)), QStringList{});
    EXPECT_EQ(press(*backend, digit(4)), QStringList{"D text"});
    for (int n = 5; n <= 9; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(press(*backend, digit(n)), QStringList{});
    }

    // The position is read at the press: after a move Ctrl+Alt+1 follows the new first snippet.
    store.move({3}, 0);
    // Moving index 3 to 0 turned A, B, C, D into D, A, B, C.
    EXPECT_EQ(press(*backend, digit(1)), QStringList{"D text"});
    EXPECT_EQ(press(*backend, digit(4)), QStringList{"C text"});
}

TEST(DefaultHotKeys, SpaceTogglesThePicker)
{
    auto backend = std::make_shared<FakeHotKeyBackend>();
    HotKeyCenter center(backend);
    center.registerDefaultHotKeys();
    PickerController& picker = PickerController::shared();
    ASSERT_EQ(picker.panel(), nullptr);

    backend->press(space, ctrlAlt);
    // A QPointer turns null when the panel is deleted, so the last comparison cannot be fooled by
    // a new panel at the old address.
    QPointer<PickerPanel> first = picker.panel();
    ASSERT_NE(first, nullptr);
    backend->press(space, ctrlAlt);
    EXPECT_EQ(picker.panel(), nullptr);
    backend->press(space, ctrlAlt);
    EXPECT_NE(picker.panel(), nullptr);
    EXPECT_NE(picker.panel(), first.data());
    picker.close();
}

} // namespace
