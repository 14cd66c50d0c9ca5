// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// Hot keys as KDE global shortcuts, against a fake kglobalaccel on a private session bus.
#include "hotkeys/kde/KGlobalAccelHotKeyBackend.h"
#include "FakeKGlobalAccel.h"
#include "hotkeys/HotKeyCenter.h"
#include "support/EventLoopWait.h"
#include "support/portal/FakePortal.h"

#include <gtest/gtest.h>

namespace {

constexpr int qtCtrlAlt = 0x04000000 | 0x08000000;

// The ten default chords, registered as the app does.
void registerDefaults(HotKeyCenter& center, QList<int>& pressed)
{
    center.registerHotKey(HotKeyCenter::keyCodeSpace, HotKeyCenter::defaultModifiers,
                          [&pressed] { pressed << 0; });
    for (int i = 0; i < 9; ++i)
        center.registerHotKey(HotKeyCenter::digitKeyCodes[i], HotKeyCenter::defaultModifiers,
                              [&pressed, i] { pressed << i + 1; });
}

class KGlobalAccelTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(bus.isUp()); }

    PrivateBus bus;
};

TEST_F(KGlobalAccelTest, RegistersFromTheEventLoopOneChordAfterAnotherAndActsOnPresses)
{
    FakeKGlobalAccel service(bus.address());
    service.takeKey(qtCtrlAlt | '3'); // another program holds Ctrl+Alt+3
    service.holdReplies();
    auto backend = std::make_shared<KGlobalAccelHotKeyBackend>(bus.connect("client"));
    HotKeyCenter center(backend);
    QList<int> pressed;
    registerDefaults(center, pressed);

    // Nothing waited for the service: the loop turns while its first reply is out, and the
    // chords go to it one after another.
    EXPECT_EQ(center.pending(), 10);
    EXPECT_FALSE(pumpUntil([&] { return service.calls().size() > 1; }, 100));
    EXPECT_EQ(service.calls(), QStringList({"doRegister pick"}));
    EXPECT_EQ(center.pending(), 10);

    service.releaseReplies();
    ASSERT_TRUE(pumpUntil([&] { return center.pending() == 0; }, 5000));
    EXPECT_EQ(center.refs(), (QList<uint32_t>{1, 2, 3, 5, 6, 7, 8, 9, 10}));
    const QStringList calls = service.calls();
    EXPECT_EQ(calls.mid(0, 5),
              QStringList({"doRegister pick",
                           QStringLiteral("setShortcut pick %1 default").arg(qtCtrlAlt | ' '),
                           QStringLiteral("setShortcut pick %1 present").arg(qtCtrlAlt | ' '),
                           "getComponent keyloom", "doRegister type-1"}));
    EXPECT_EQ(calls.size(), 10 * 3 + 1);
    EXPECT_TRUE(backend->status().contains(QStringLiteral("another program holds")));

    // Presses come back as the service's signals; the refused chord's action never runs.
    service.press(QStringLiteral("type-1"));
    service.release(QStringLiteral("type-1"));
    service.press(QStringLiteral("type-3"));
    service.press(QStringLiteral("pick"));
    ASSERT_TRUE(pumpUntil([&] { return pressed.size() == 2; }, 5000));
    EXPECT_EQ(pressed, (QList<int>{1, 0}));
    EXPECT_TRUE(backend->keysMayBeHeld());
}

TEST_F(KGlobalAccelTest, ReleasesEveryShortcutBeforeItReturnsAndRegistersNoMore)
{
    FakeKGlobalAccel service(bus.address());
    auto backend = std::make_shared<KGlobalAccelHotKeyBackend>(bus.connect("client"));
    HotKeyCenter center(backend);
    QList<int> pressed;
    center.registerHotKey(HotKeyCenter::keyCodeSpace, HotKeyCenter::defaultModifiers, [] {});
    center.registerHotKey(HotKeyCenter::digitKeyCodes[0], HotKeyCenter::defaultModifiers, [] {});
    ASSERT_TRUE(pumpUntil([&] { return center.pending() == 0; }, 5000));
    ASSERT_EQ(center.refs().size(), 2);

    // A registration still queued when the app ends is dropped, not sent.
    registerDefaults(center, pressed);
    backend->deactivate();
    const QStringList calls = service.calls();
    EXPECT_EQ(calls.filter(QStringLiteral("setInactive")),
              QStringList({"setInactive pick", "setInactive type-1"}))
        << "the release was not in the service when deactivate returned";
    EXPECT_FALSE(pumpUntil([&] { return service.calls().size() > calls.size(); }, 100));
}

TEST_F(KGlobalAccelTest, AReleaseWhileTheLoopRunsIsDoneOnceTheServiceHasTakenIt)
{
    FakeKGlobalAccel service(bus.address());
    auto backend = std::make_shared<KGlobalAccelHotKeyBackend>(bus.connect("client"));
    HotKeyCenter center(backend);
    QList<int> pressed;
    registerDefaults(center, pressed);
    ASSERT_TRUE(pumpUntil([&] { return center.pending() == 0; }, 5000));

    service.holdReplies();
    bool done = false;
    backend->release([&] { done = true; });
    EXPECT_FALSE(done);
    EXPECT_FALSE(pumpUntil([&] { return done; }, 100)) << "done before the service answered";
    EXPECT_EQ(service.calls().filter(QStringLiteral("setInactive")).size(), 10);
    service.releaseReplies();
    EXPECT_TRUE(pumpUntil([&] { return done; }, 5000));

    // Nothing left to release: done at once.
    bool again = false;
    backend->release([&] { again = true; });
    EXPECT_TRUE(again);
}

TEST_F(KGlobalAccelTest, AChordStillOnItsWayAtTheReleaseIsReleasedOnceTheServiceHasIt)
{
    FakeKGlobalAccel service(bus.address());
    service.holdReplies();
    auto backend = std::make_shared<KGlobalAccelHotKeyBackend>(bus.connect("client"));
    HotKeyCenter center(backend);
    QList<int> pressed;
    registerDefaults(center, pressed);
    // Step by step up to the call that makes Ctrl+Alt+Space active, its reply still held.
    for (qsizetype calls = 1; calls <= 3; ++calls) {
        ASSERT_TRUE(pumpUntil([&] { return service.calls().size() == calls; }, 5000));
        if (calls < 3)
            service.answerHeld();
    }
    ASSERT_TRUE(service.calls().last().endsWith(QLatin1String("present")));

    bool done = false;
    backend->release([&] { done = true; });
    EXPECT_TRUE(done) << "nothing was active yet";
    service.releaseReplies();
    // Once active it is let go again, and nothing further is registered.
    ASSERT_TRUE(pumpUntil([&] { return service.calls().size() == 4; }, 5000));
    EXPECT_EQ(service.calls().last(), QStringLiteral("setInactive pick"));
    EXPECT_FALSE(pumpUntil([&] { return service.calls().size() > 4; }, 100));
}

TEST_F(KGlobalAccelTest, WithoutTheServiceEveryChordIsRefusedAndTheStatusSaysWhatToDo)
{
    // The private bus starts no service on demand.
    auto backend = std::make_shared<KGlobalAccelHotKeyBackend>(
        bus.connect("client"), QStringLiteral("Bind them yourself."));
    HotKeyCenter center(backend);
    QList<int> pressed;
    registerDefaults(center, pressed);
    ASSERT_TRUE(pumpUntil([&] { return center.pending() == 0; }, 5000));
    EXPECT_TRUE(center.refs().isEmpty());
    EXPECT_EQ(backend->status(), QStringLiteral("Bind them yourself."));
}

} // namespace
