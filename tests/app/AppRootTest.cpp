// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// The whole application graph, built by the composition root over fake backends: a chord pressed
// on the hot key backend travels through the root's chord table, the store, the typing
// controller and the environment made around the root's settings, to the poster.
#include "app/AppRoot.h"
#include "app/DesktopSession.h"
#include "app/KeyloomApp.h"
#include "app/SingleInstance.h"
#include "control/ControlServer.h"
#include "hotkeys/HotKeyCenter.h"
#include "library/Preferences.h"
#include "library/QtPrinters.h"
#include "library/SnippetStore.h"
#include "library/TypingSettings.h"
#include "picker/PickerController.h"
#include "picker/PickerPanel.h"
#include "support/EventLoopWait.h"
#include "support/FakeHotKeyBackend.h"
#include "support/FakeTypingEnvironment.h"
#include "typing/TypingController.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

namespace {

constexpr uint32_t ctrlAlt = HotKeyCenter::defaultModifiers;

uint32_t digit(int n) // the key code of digit n, 1…9
{
    return HotKeyCenter::digitKeyCodes[n - 1];
}

Snippet snippet(const QString& name)
{
    return {QUuid::createUuid(), name, name + QStringLiteral(" text")};
}

// A desktop of fakes that records what the root asked of it, in order.
class FakeDesktopSession final : public DesktopSession
{
public:
    FakeDesktopSession(FakeTypingEnvironment& fake, std::shared_ptr<FakeHotKeyBackend> hotKeys,
                       std::shared_ptr<FakeWindowActivation> windows, QStringList& calls)
        : m_fake(fake), m_hotKeys(std::move(hotKeys)), m_windows(std::move(windows)), m_calls(calls)
    {}
    ~FakeDesktopSession() override { m_calls << "destroyed"; }

    TypingEnvironment typingEnvironment(std::function<TypingSettings()> settings) override
    {
        m_calls << "typing";
        TypingEnvironment environment = m_fake.environment();
        environment.settings = std::move(settings); // the root's, over its preferences
        return environment;
    }
    std::shared_ptr<HotKeyBackend> hotKeyBackend() override
    {
        m_calls << "hot keys";
        return m_hotKeys;
    }
    std::shared_ptr<WindowActivation> windowActivation() override
    {
        m_calls << "windows";
        return m_windows;
    }
    void attach(TypingController&, Preferences&) override { m_calls << "attach"; }
    std::optional<QString> startNotice() override
    {
        m_calls << "notice";
        return std::nullopt;
    }
    // The objects that use what the session made are all still there.
    void windDown(Done done) override
    {
        m_calls << QStringLiteral("wind down (hot key backend shared %1 times)")
                       .arg(m_hotKeys.use_count());
        if (holdWindDown)
            heldDone = std::move(done); // a service still to take the release
        else
            done();
    }
    void windDownNow() override
    {
        m_calls << QStringLiteral("wind down now (hot key backend shared %1 times)")
                       .arg(m_hotKeys.use_count());
    }

    bool holdWindDown = false;
    Done heldDone;

private:
    FakeTypingEnvironment& m_fake;
    std::shared_ptr<FakeHotKeyBackend> m_hotKeys;
    std::shared_ptr<FakeWindowActivation> m_windows;
    QStringList& m_calls;
};

class AppRootTest : public ::testing::Test
{
protected:
    void SetUp() override { root = makeRoot(); }

    std::unique_ptr<AppRoot> makeRoot(std::unique_ptr<SingleInstance> instance = {})
    {
        auto defaults = std::make_unique<Preferences>(dir.filePath(QStringLiteral("Keyloom.json")));
        defaults->setNumber(QString::fromLatin1(TypingKeys::speed), 50);
        defaults->setBoolean(QString::fromLatin1(TypingKeys::humanize), false);
        return std::make_unique<AppRoot>(
            std::move(defaults),
            std::make_unique<FakeDesktopSession>(fake, hotKeys, windows, sessionCalls), nullptr,
            std::move(instance), [this] {
                ++quits;
                posterUsersAtExit = fake.poster().use_count();
            });
    }

    // Presses a chord and runs the delivery it starts to its end; returns what was typed.
    QString press(uint32_t keyCode)
    {
        fake.poster()->clear();
        hotKeys->press(keyCode, ctrlAlt);
        EXPECT_TRUE(runEventsUntil([&] { return !root->typing().isTyping(); }));
        QString typed;
        for (const Keystroke& k : fake.poster()->keystrokes())
            typed += k.text;
        return typed;
    }

    QTemporaryDir dir;
    FakeTypingEnvironment fake;
    std::shared_ptr<FakeHotKeyBackend> hotKeys = std::make_shared<FakeHotKeyBackend>();
    std::shared_ptr<FakeWindowActivation> windows = std::make_shared<FakeWindowActivation>();
    QStringList sessionCalls;
    int quits = 0;
    long posterUsersAtExit = 0;
    std::unique_ptr<AppRoot> root;
};

TEST_F(AppRootTest, ChordTypesTheSnippetAtItsPositionThroughTheWholeGraph)
{
    root->store().setSnippets({snippet("A"), snippet("B"), snippet("C"), snippet("D")});
    root->app().start();
    AppDelegate::applicationDidFinishLaunching(root->launch());
    ASSERT_EQ(root->hotKeys().refs().size(), 10);

    EXPECT_EQ(press(digit(1)), QStringLiteral("A text"));
    // The pace comes from the preferences the root opened: 50 chars/s, even.
    ASSERT_FALSE(fake.clock()->requests().empty());
    for (double pause : fake.clock()->requests())
        EXPECT_DOUBLE_EQ(pause, 0.02);

    EXPECT_EQ(press(digit(4)), QStringLiteral("D text"));
    EXPECT_EQ(press(digit(5)), QString()) << "no snippet at position 4";

    // The position is read at the press: after a move Ctrl+Alt+1 follows the new first snippet.
    root->store().move({3}, 0);
    EXPECT_EQ(press(digit(1)), QStringLiteral("D text"));
}

TEST_F(AppRootTest, ChordTableGrabsTenChordsInOrderAndSkipsARefusedOne)
{
    const std::vector<AppRoot::ChordBinding> table = root->chordTable();
    const QList<uint32_t> keyCodes{49, 18, 19, 20, 21, 23, 22, 26, 28, 25};
    ASSERT_EQ(table.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].keyCode, keyCodes[i]);
        EXPECT_EQ(table[i].modifiers, 0x1800u);
    }

    hotKeys->refuse(digit(3), ctrlAlt); // another program owns Ctrl+Alt+3
    root->store().setSnippets({snippet("A"), snippet("B"), snippet("C"), snippet("D")});
    root->registerDefaultHotKeys();
    ASSERT_EQ(hotKeys->grabs().size(), 9);
    EXPECT_EQ(hotKeys->grabs()[3].id, 5u);
    EXPECT_EQ(hotKeys->grabs()[3].chord.digit(), 4);
    EXPECT_EQ(root->hotKeys().refs(), (QList<uint32_t>{1, 2, 3, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(press(digit(3)), QString());
    EXPECT_EQ(press(digit(4)), QStringLiteral("D text"));
}

TEST_F(AppRootTest, SpaceTogglesThePickerAndAPickIsDeliveredIntoThePreviousWindow)
{
    root->registerDefaultHotKeys();
    windows->active = 42;
    PickerController& picker = root->picker();

    hotKeys->press(HotKeyCenter::keyCodeSpace, ctrlAlt);
    const QPointer<PickerPanel> first = picker.panel();
    ASSERT_NE(first, nullptr);
    hotKeys->press(HotKeyCenter::keyCodeSpace, ctrlAlt);
    EXPECT_EQ(picker.panel(), nullptr);
    hotKeys->press(HotKeyCenter::keyCodeSpace, ctrlAlt);
    ASSERT_NE(picker.panel(), nullptr);
    EXPECT_NE(picker.panel(), first.data());

    windows->active = 7; // the panel took the focus
    fake.poster()->clear();
    picker.pick(root->store().snippets().first());
    EXPECT_EQ(windows->activated, (QList<WindowActivation::WindowRef>{42}));
    ASSERT_TRUE(runEventsUntil([&] { return !root->typing().isTyping(); }));
    EXPECT_FALSE(fake.poster()->keystrokes().empty());
}

TEST_F(AppRootTest, StartsOnceAndWindsDownBeforeItsObjectsGo)
{
    EXPECT_EQ(sessionCalls, QStringList({"typing", "attach", "hot keys", "windows", "notice"}));
    root->app().start();
    QSystemTrayIcon* tray = root->app().trayIcon();
    ASSERT_NE(tray, nullptr);
    root->app().start();
    EXPECT_EQ(root->app().trayIcon(), tray) << "a second start made a second tray item";

    root->store().setSnippets({snippet("A")});
    root->registerDefaultHotKeys();
    hotKeys->press(digit(1), ctrlAlt); // a delivery still under way when the app quits
    ASSERT_TRUE(root->typing().isTyping());
    root.reset();
    // Without quitting first (the event loop is over): wound down at once while the registry
    // still held the backend (the test, the center and the session do), then destroyed after
    // everything else of the root.
    EXPECT_EQ(sessionCalls.mid(5),
              QStringList({"wind down now (hot key backend shared 3 times)", "destroyed"}));
}

TEST_F(AppRootTest, QuittingWindsTheSessionDownWhileTheLoopRunsThenEndsIt)
{
    auto* session = static_cast<FakeDesktopSession*>(&root->session());
    session->holdWindDown = true;
    root->store().setSnippets({snippet("A")});
    root->registerDefaultHotKeys();
    hotKeys->press(digit(1), ctrlAlt);
    ASSERT_TRUE(root->typing().isTyping());

    // QCoreApplication::quit() sends the application a Quit event: the root takes it over.
    QEvent quitEvent(QEvent::Quit);
    EXPECT_TRUE(QCoreApplication::sendEvent(QCoreApplication::instance(), &quitEvent));
    root->quit(); // a second request changes nothing
    ASSERT_TRUE(pumpUntil([&] { return session->heldDone != nullptr; }));
    EXPECT_FALSE(root->typing().isTyping()) << "the delivery was not undone first";
    EXPECT_EQ(sessionCalls.filter("wind down").size(), 1);
    // The loop runs on while the session's release is out; only its end ends the loop.
    EXPECT_FALSE(pumpUntil([&] { return quits > 0; }, 50));
    session->heldDone();
    EXPECT_TRUE(pumpUntil([&] { return quits == 1; }));

    root.reset();
    EXPECT_EQ(sessionCalls.filter("wind down").size(), 1) << "wound down twice";
    EXPECT_EQ(sessionCalls.last(), "destroyed");
}

} // namespace

TEST_F(AppRootTest, AnImportIsAnsweredOnlyOnceTheSnippetsAreInTheFile)
{
    std::vector<ControlProtocol::Reply> replies;
    root->control().handle(
        R"({"version":1,"command":"import","snippets":[{"title":"Imported","text":"on disk"}]})",
        [&](const ControlProtocol::Reply& reply) { replies.push_back(reply); });
    // Answered once the write has landed, on a later turn of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !replies.empty(); }));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].status, ControlProtocol::Reply::Status::ok);

    // Read back at once by a reader of its own, as another process would.
    Preferences file(dir.filePath(QStringLiteral("Keyloom.json")));
    const SnippetStore stored(file);
    ASSERT_FALSE(stored.snippets().isEmpty());
    EXPECT_EQ(stored.snippets().last().title, "Imported");
}

TEST_F(AppRootTest, QuittingEndsTheLoopOnlyOnceTheDeliveryItCutShortHasEnded)
{
    root->store().setSnippets({snippet("A")});
    root->registerDefaultHotKeys();
    const long idle = fake.poster().use_count();
    hotKeys->press(digit(1), ctrlAlt);
    ASSERT_TRUE(root->typing().isTyping());
    ASSERT_GT(fake.poster().use_count(), idle) << "the delivery holds the environment";

    root->quit();
    ASSERT_TRUE(pumpUntil([&] { return quits == 1; }));
    // Its wait, cut short, ended on the loop before the loop was ended: nothing of the delivery
    // outlives the root (it would go only with the application object, after the display).
    EXPECT_EQ(posterUsersAtExit, idle);
}

TEST_F(AppRootTest, HoldsTheInstanceLockAndAnswersOnItsSocketUntilItGoes)
{
    QTemporaryDir runtime;
    auto instance = std::make_unique<SingleInstance>(runtime.path());
    ASSERT_TRUE(instance->claim());
    root.reset();
    sessionCalls.clear();
    root = makeRoot(std::move(instance));

    // A second launch hands over to the root's control server (it opens the Snippets window)
    // and gives up; it waits for the answer, so it runs beside this event loop.
    auto second =
        std::async(std::launch::async, [&] { return SingleInstance(runtime.path()).claim(); });
    ASSERT_TRUE(pumpUntil(
        [&] { return second.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
        10000));
    EXPECT_FALSE(second.get());
    QWidget* snippets = root->app().window(QStringLiteral("snippets"));
    ASSERT_NE(snippets, nullptr);
    EXPECT_TRUE(snippets->isVisible());

    std::vector<ControlProtocol::Reply> replies;
    root->control().handle(R"({"version":1,"command":"quit"})",
                           [&](const ControlProtocol::Reply& reply) { replies.push_back(reply); });
    EXPECT_TRUE(pumpUntil([&] { return quits == 1; }));

    root.reset();
    EXPECT_EQ(sessionCalls.last(), "destroyed");
    SingleInstance next(runtime.path());
    EXPECT_TRUE(next.claim(false)) << "the lock outlived the root";
}

namespace {

TEST_F(AppRootTest, WindowsAreNamedAndComeBackWhereTheyWereLeft)
{
    KeyloomApp& app = root->app();
    app.openAppWindow(QStringLiteral("snippets"));
    QWidget* snippets = app.window(QStringLiteral("snippets"));
    ASSERT_NE(snippets, nullptr);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(snippets);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), snippets->windowTitle());
    app.openAppWindow(QStringLiteral("settings"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(app.window(QStringLiteral("settings")))->role(),
              QAccessible::Dialog);

    const QRect placed(QPoint(40, 50), snippets->size() + QSize(30, 20));
    snippets->setGeometry(placed);
    snippets->hide();
    const QRect kept = snippets->geometry();

    // A new run over the same preferences opens the window where it was left.
    Preferences& defaults = root->defaults();
    defaults.flush();
    Preferences reread(defaults.filePath());
    SnippetStore store(reread);
    KeyloomApp again(store, root->typing(), reread, nullptr);
    again.openAppWindow(QStringLiteral("snippets"));
    EXPECT_EQ(again.window(QStringLiteral("snippets"))->geometry().size(), kept.size());
    EXPECT_EQ(again.window(QStringLiteral("snippets"))->geometry().topLeft(), kept.topLeft());
}

} // namespace
