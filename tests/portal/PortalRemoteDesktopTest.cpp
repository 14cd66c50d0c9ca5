// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// The RemoteDesktop portal client and the keysym poster against a fake portal on a private
// session bus: consent given, refused, restore token kept and reused, session ended by the portal.
#include "typing/portal/PortalRemoteDesktop.h"
#include "support/EventLoopWait.h"
#include "support/portal/FakePortal.h"
#include "typing/TypingController.h"
#include "typing/core/LayoutIndex.h"
#include "typing/portal/PortalClipboard.h"
#include "typing/portal/PortalKeystrokePoster.h"
#include "typing/portal/PortalTypingEnvironment.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <QUuid>

#include <memory>

namespace {
using State = RemoteDesktopSession::State;
constexpr int shiftL = 0xffe1;

QByteArray keymapText(const char* layout)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{nullptr, nullptr, layout, nullptr, nullptr};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    QByteArray result(text);
    free(text);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return result;
}

class PortalRemoteDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.isUp()) << "dbus-daemon did not start";
        m_portal = std::make_unique<FakePortal>(m_bus.connect(QStringLiteral("portal")));
        m_session = std::make_shared<PortalRemoteDesktop>(
            m_bus.connect(QStringLiteral("client")), [this] { return m_token; },
            [this](const QString& token) { m_token = token; });
    }
    void TearDown() override
    {
        m_session.reset();
        m_portal.reset();
    }

    bool startAndSettle()
    {
        m_session->start();
        return pumpUntil([&] { return m_session->state() != State::pending; });
    }

    PrivateBus m_bus;
    std::unique_ptr<FakePortal> m_portal;
    std::shared_ptr<PortalRemoteDesktop> m_session;
    QString m_token;
};

TEST_F(PortalRemoteDesktopTest, ConsentStartsAKeyboardSessionThatTypesTheLayoutOnly)
{
    m_portal->tokenToGive = QStringLiteral("token-1");
    ASSERT_TRUE(startAndSettle());
    ASSERT_EQ(m_session->state(), State::started) << m_session->problem().toStdString();
    EXPECT_TRUE(m_session->problem().isEmpty());

    ASSERT_EQ(m_portal->selectOptions.size(), 1u);
    const QVariantMap& selected = m_portal->selectOptions[0];
    EXPECT_EQ(selected.value(QStringLiteral("types")).toUInt(), 1u) << "keyboard only";
    EXPECT_EQ(selected.value(QStringLiteral("persist_mode")).toUInt(), 2u);
    EXPECT_FALSE(selected.contains(QStringLiteral("restore_token")));
    EXPECT_EQ(m_token, QStringLiteral("token-1"));

    // The fresh session's first key is a Shift tap; what follows waits until it has settled.
    ASSERT_TRUE(pumpUntil([&] { return m_portal->keysyms.size() == 2; }));
    EXPECT_EQ(m_portal->keysyms[0], std::make_pair(shiftL, true));
    EXPECT_EQ(m_portal->keysyms[1], std::make_pair(shiftL, false));

    // Before it has settled the poster refuses (nothing queued to go out later), and the
    // environment's wait before each keystroke ends once it has.
    PortalKeystrokePoster poster(m_session, [] { return keymapText("us"); });
    ASSERT_EQ(poster.beginTyping(QStringLiteral("aÖ")), std::nullopt);
    EXPECT_FALSE(m_session->isReady());
    EXPECT_TRUE(poster.post(Keystroke::unicode(QStringLiteral("a"))).has_value());
    const TypingEnvironment environment = makePortalTypingEnvironment(m_session, {}, {});
    ASSERT_TRUE(environment.whenKeyboardFree);
    std::optional<PostFailure> cleared;
    environment.whenKeyboardFree(std::make_shared<Cancellation>(),
                                 [&](PostFailure failure) { cleared = failure; });
    pumpFor(20);
    EXPECT_FALSE(cleared) << "the wait ended before the session settled";
    EXPECT_EQ(m_portal->keysyms.size(), 2u) << "a key went out before the session settled";
    ASSERT_TRUE(pumpUntil([&] { return cleared.has_value(); }));
    EXPECT_EQ(*cleared, std::nullopt);
    EXPECT_TRUE(m_session->isReady());
    EXPECT_LE(m_session->readyAt(), std::chrono::steady_clock::now());
    EXPECT_EQ(poster.post(Keystroke::unicode(QStringLiteral("a"))), std::nullopt);
    EXPECT_EQ(poster.post(Keystroke::key(Keystroke::returnKey)), std::nullopt);
    EXPECT_EQ(poster.post(Keystroke::key(Keystroke::vKey, Keystroke::commandFlag)), std::nullopt);
    const std::vector<std::pair<int, bool>> expected = {
        {shiftL, true},  {shiftL, false}, {'a', true}, {'a', false}, {0xff0d, true},
        {0xff0d, false}, {0xffe3, true},  {'v', true}, {'v', false}, {0xffe3, false}};
    ASSERT_TRUE(pumpUntil([&] { return m_portal->keysyms.size() == expected.size(); }));
    EXPECT_EQ(m_portal->keysyms, expected);

    // A character the layout lacks is refused by name, never sent to be dropped.
    const PostFailure refused = poster.post(Keystroke::unicode(QStringLiteral("Ö")));
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->contains(QStringLiteral("Ö")));
    pumpFor(50);
    EXPECT_EQ(m_portal->keysyms.size(), expected.size());

    struct Row
    {
        const char* layout;
        const char* character;
        bool typeable;
    };
    const Row rows[] = {
        {"us", "a", true},  {"us", "A", true},  {"us", "~", true},
        {"us", "é", false}, {"us", "ж", false}, {"us", "e\u0301", false},
        {"us", "👍", false}, {"ru", "ж", true},  {"ru", "Ж", true},
        {"ru", "q", false}, {"de", "ß", true},  {"de", "@", true}, // AltGr+Q
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.layout) + " " + row.character);
        PortalKeystrokePoster layoutPoster(m_session,
                                           [layout = row.layout] { return keymapText(layout); });
        ASSERT_EQ(layoutPoster.beginTyping({}), std::nullopt);
        EXPECT_EQ(layoutPoster.canType(QString::fromUtf8(row.character)), row.typeable);
    }
    // The keysym on the layout, not the Unicode one, so the compositor finds the key.
    EXPECT_EQ(LayoutIndex::fromText(keymapText("ru"), LayoutIndex::Reach{0, 3})
                  ->forCodePoint(U'ж')
                  ->keysym,
              std::uint32_t(XKB_KEY_Cyrillic_zhe));
}

TEST_F(PortalRemoteDesktopTest, TheRestoreTokenIsReusedAndReplaced)
{
    m_token = QStringLiteral("token-old");
    m_portal->tokenToGive = QStringLiteral("token-new");
    ASSERT_TRUE(startAndSettle());
    ASSERT_EQ(m_session->state(), State::started);
    ASSERT_EQ(m_portal->selectOptions.size(), 1u);
    EXPECT_EQ(m_portal->selectOptions[0].value(QStringLiteral("restore_token")).toString(),
              QStringLiteral("token-old"));
    EXPECT_EQ(m_token, QStringLiteral("token-new"));

    // A portal too old to keep grants is not sent the options it does not know.
    m_session->stop();
    m_portal->version = 1;
    ASSERT_TRUE(startAndSettle());
    ASSERT_EQ(m_session->state(), State::started);
    ASSERT_EQ(m_portal->selectOptions.size(), 2u);
    EXPECT_FALSE(m_portal->selectOptions[1].contains(QStringLiteral("persist_mode")));
    EXPECT_FALSE(m_portal->selectOptions[1].contains(QStringLiteral("restore_token")));
}

TEST_F(PortalRemoteDesktopTest, RefusalsAndFailuresStopTypingUntilAskedAgain)
{
    struct Row
    {
        const char* name;
        uint createCode, selectCode, startCode, devices;
        State state;
    };
    const Row rows[] = {
        {"dialog cancelled", 0, 0, 1, 1, State::refused},
        {"start failed", 0, 0, 2, 1, State::failed},
        {"devices cancelled", 0, 1, 0, 1, State::refused},
        {"devices failed", 0, 2, 0, 1, State::failed},
        {"no session", 2, 0, 0, 1, State::failed},
        {"pointer only granted", 0, 0, 0, 2, State::refused},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        m_portal->createCode = row.createCode;
        m_portal->selectCode = row.selectCode;
        m_portal->startCode = row.startCode;
        m_portal->grantedDevices = row.devices;
        m_portal->tokenToGive = QStringLiteral("token-x");
        ASSERT_TRUE(startAndSettle());
        EXPECT_EQ(m_session->state(), row.state);
        EXPECT_FALSE(m_session->problem().isEmpty());
        if (row.createCode == 0) {
            EXPECT_TRUE(pumpUntil([&] { return m_portal->closedSessions.size() == 1; }))
                << "the refused session was left open";
        }
        EXPECT_TRUE(m_portal->keysyms.empty());

        TypingSettings typing;
        typing.mode = TypingMode::type;
        TypingEnvironment environment = makePortalTypingEnvironment(
            m_session, {}, [](const QString&) {}, [typing] { return typing; });
        EXPECT_FALSE(environment.isTrusted());
        EXPECT_EQ(environment.poster->post(Keystroke::unicode(QStringLiteral("a"))),
                  m_session->problem());

        // Asking for access asks the portal again; this time the user agrees.
        m_portal->createCode = m_portal->selectCode = m_portal->startCode = 0;
        m_portal->grantedDevices = 1;
        environment.requestAccess();
        ASSERT_TRUE(pumpUntil([&] { return m_session->state() == State::started; }));
        EXPECT_TRUE(environment.isTrusted());
    }
}

TEST_F(PortalRemoteDesktopTest, ASessionTheDesktopEndsFailsTypingUntilStartedAgain)
{
    ASSERT_TRUE(startAndSettle());
    ASSERT_EQ(m_session->state(), State::started);
    const QString first = m_session->sessionHandle();
    TypingSettings pasting;
    pasting.mode = TypingMode::paste;
    TypingSettings typing;
    typing.mode = TypingMode::type;
    TypingSettings current = typing;
    QStringList notices;
    TypingEnvironment environment = makePortalTypingEnvironment(
        m_session, {}, [&](const QString& reason) { notices << reason; }, [&] { return current; });
    EXPECT_TRUE(environment.isTrusted());

    m_portal->closeRemoteSession();
    ASSERT_TRUE(pumpUntil([&] { return m_session->state() == State::closed; }));
    EXPECT_FALSE(environment.isTrusted());
    const PostFailure failure = environment.poster->post(Keystroke::unicode(QStringLiteral("a")));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, m_session->problem());

    // Asked for again without a word yet: with a kept grant no dialog comes, and the app tells
    // of one that stays up.
    environment.requestAccess();
    EXPECT_TRUE(notices.isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return m_session->state() == State::started; }));
    environment.requestAccess();
    EXPECT_TRUE(notices.isEmpty()) << "a started session asked for again";
    EXPECT_NE(m_session->sessionHandle(), first);
    EXPECT_TRUE(environment.isTrusted());

    // Pasting is refused plainly: GNOME gives no clipboard to a window in the background.
    current = pasting;
    EXPECT_FALSE(environment.isTrusted());
    EXPECT_EQ(environment.pasteboard->put(QStringLiteral("x"), {}, false),
              PostFailure(gnomeClipboardProblem()));
}

TEST_F(PortalRemoteDesktopTest, KeyEventsGoOutOneAtATimeInOrderAndTheNextKeystrokeWaits)
{
    ASSERT_TRUE(startAndSettle());
    ASSERT_TRUE(pumpUntil([&] { return m_session->isReady() && m_session->keysIdle(); }));
    bool held = false;
    const TypingEnvironment environment = makePortalTypingEnvironment(
        m_session, [] { return keymapText("us"); }, {}, {}, {}, [&held] { return held; });
    const std::size_t before = m_portal->keysyms.size();

    // The portal handles calls on several threads: the next event goes out only once the
    // previous one was answered.
    m_portal->holdKeyReplies = true;
    ASSERT_EQ(environment.poster->post(Keystroke::key(Keystroke::vKey, Keystroke::commandFlag)),
              std::nullopt);
    std::optional<PostFailure> cleared;
    environment.whenKeyboardFree(std::make_shared<Cancellation>(),
                                 [&](PostFailure failure) { cleared = failure; });
    const std::vector<std::pair<int, bool>> chord = {
        {0xffe3, true}, {'v', true}, {'v', false}, {0xffe3, false}};
    for (std::size_t sent = 1; sent <= chord.size(); ++sent) {
        ASSERT_TRUE(pumpUntil([&] { return m_portal->keysyms.size() >= before + sent; }));
        pumpFor(30);
        ASSERT_EQ(m_portal->keysyms.size(), before + sent) << "events overtook each other";
        EXPECT_EQ(m_portal->keysyms.back(), chord[sent - 1]);
        EXPECT_FALSE(cleared) << "the next keystroke did not wait for the last one";
        EXPECT_FALSE(m_session->keysIdle());
        m_portal->answerKeys();
    }
    ASSERT_TRUE(pumpUntil([&] { return cleared.has_value(); }));
    EXPECT_EQ(*cleared, std::nullopt);
    EXPECT_TRUE(m_session->pressedKeys().empty());

    // A hot key still down holds the next keystroke back until its release.
    m_portal->holdKeyReplies = false;
    held = true;
    cleared.reset();
    environment.whenKeyboardFree(std::make_shared<Cancellation>(),
                                 [&](PostFailure failure) { cleared = failure; });
    pumpFor(100);
    EXPECT_FALSE(cleared);
    held = false;
    ASSERT_TRUE(pumpUntil([&] { return cleared.has_value(); }));
    EXPECT_EQ(*cleared, std::nullopt);

    // A key the portal refuses ends the session: the delivery fails and the next one asks again.
    m_portal->refuseKeysym = 'q';
    ASSERT_EQ(environment.poster->post(Keystroke::unicode(QStringLiteral("q"))), std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return m_session->state() == State::failed; }));
    EXPECT_FALSE(environment.isTrusted());
    EXPECT_TRUE(pumpUntil([&] { return m_portal->closedSessions.size() == 1; }));
}

class PortalClipboardTest : public PortalRemoteDesktopTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.isUp()) << "dbus-daemon did not start";
        m_portal =
            std::make_unique<FakePortal>(m_bus.connect(QStringLiteral("portal")), false, true);
        m_session = std::make_shared<PortalRemoteDesktop>(m_bus.connect(QStringLiteral("client")));
        m_clipboard = std::make_shared<PortalClipboard>(m_session);
    }
    void TearDown() override
    {
        m_clipboard.reset();
        PortalRemoteDesktopTest::TearDown();
    }

    SavedClipboard save()
    {
        std::optional<SavedClipboard> saved;
        m_clipboard->save([&](SavedClipboard result) { saved = std::move(result); });
        EXPECT_TRUE(pumpUntil([&] { return saved.has_value(); }));
        return saved.value_or(SavedClipboard{});
    }

    std::shared_ptr<PortalClipboard> m_clipboard;
};

// The owner's formats as a list, and inside a structure as GNOME 48 sends them.
class PortalClipboardOwnerTest : public PortalClipboardTest,
                                 public ::testing::WithParamInterface<bool>
{};

INSTANTIATE_TEST_SUITE_P(MimeTypes, PortalClipboardOwnerTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "InStructure" : "AsList";
                         });

TEST_P(PortalClipboardOwnerTest, TheUsersClipboardIsSavedLentForThePasteAndPutBack)
{
    m_portal->mimeTypesInStructure = GetParam();
    ASSERT_TRUE(startAndSettle());
    ASSERT_EQ(m_session->state(), State::started);
    EXPECT_EQ(m_portal->clipboardRequests, 1) << "asked for before Start";
    ASSERT_TRUE(m_clipboard->isAvailable());

    static const char png[] = "\x89PNG\r\n\x1a\n binary \0 bytes";
    const QByteArray image(png, sizeof png - 1);
    m_portal->copyByOther({{QStringLiteral("text/plain;charset=utf-8"), "the user's text"},
                           {QStringLiteral("image/png"), image}});
    pumpFor(50);
    const SavedClipboard saved = save();
    ASSERT_TRUE(saved.contents) << saved.failure.toStdString();
    const QList<QPair<QString, QByteArray>> user = {
        {QStringLiteral("text/plain;charset=utf-8"), "the user's text"},
        {QStringLiteral("image/png"), image}};
    EXPECT_EQ(saved.contents->formats, user);

    int fetched = 0;
    ASSERT_EQ(m_clipboard->put(
                  QStringLiteral("s\u00e9cret \U0001F44D"), [&] { ++fetched; }, false),
              std::nullopt);
    EXPECT_TRUE(m_clipboard->isBusy()) << "a paste chord now would paste the old contents";
    ASSERT_TRUE(pumpUntil([&] { return !m_clipboard->isBusy(); }));
    ASSERT_EQ(m_portal->selections.size(), 1u);
    EXPECT_TRUE(m_portal->selections[0].contains(QStringLiteral("text/plain;charset=utf-8")));
    EXPECT_TRUE(m_portal->selections[0].contains(QStringLiteral("x-kde-passwordManagerHint")));
    m_portal->fetch(QStringLiteral("text/plain;charset=utf-8"));
    ASSERT_TRUE(pumpUntil([&] { return m_portal->pasted.size() == 1; }));
    EXPECT_EQ(m_portal->pasted[0], QStringLiteral("s\u00e9cret \U0001F44D").toUtf8());
    EXPECT_EQ(fetched, 1);

    // Put back in every format, served to whoever asks.
    EXPECT_TRUE(m_clipboard->restore(*saved.contents));
    ASSERT_TRUE(pumpUntil([&] { return m_portal->selections.size() == 2; }));
    EXPECT_EQ(m_portal->selections[1], QStringList({QStringLiteral("text/plain;charset=utf-8"),
                                                    QStringLiteral("image/png")}));
    m_portal->fetch(QStringLiteral("image/png"));
    ASSERT_TRUE(pumpUntil([&] { return m_portal->pasted.size() == 2; }));
    EXPECT_EQ(m_portal->pasted[1], image);
    EXPECT_EQ(fetched, 1) << "a fetch after the restore counted for the paste";

    // A copy the user makes meanwhile stays.
    ASSERT_EQ(m_clipboard->put(QStringLiteral("next"), {}, false), std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return m_portal->selections.size() == 3; }));
    pumpFor(50);
    m_portal->copyByOther({{QStringLiteral("text/plain"), "copied meanwhile"}});
    pumpFor(50);
    EXPECT_FALSE(m_clipboard->restore(*saved.contents));
    pumpFor(50);
    EXPECT_EQ(m_portal->selections.size(), 3u);

    // An empty clipboard is saved as empty and put back as empty.
    m_portal->copyByOther({});
    pumpFor(50);
    const SavedClipboard empty = save();
    ASSERT_TRUE(empty.contents);
    EXPECT_TRUE(empty.contents->formats.isEmpty());
    ASSERT_EQ(m_clipboard->put(QStringLiteral("x"), {}, false), std::nullopt);
    pumpFor(50);
    EXPECT_TRUE(m_clipboard->restore(*empty.contents));
    ASSERT_TRUE(pumpUntil([&] { return m_portal->selections.size() == 5; }));
    EXPECT_TRUE(m_portal->selections[4].isEmpty()) << "the selection was not unset";
}

TEST_F(PortalClipboardTest, AReadRefusedWhileTheLastOneClosesIsAskedAgain)
{
    // A busy mutter still holds the text's pipe when the image is asked for: the image must be
    // saved all the same, or the user's clipboard comes back without it.
    ASSERT_TRUE(startAndSettle());
    ASSERT_TRUE(m_clipboard->isAvailable());
    m_portal->copyByOther({{QStringLiteral("text/plain;charset=utf-8"), "text"},
                           {QStringLiteral("image/png"), "image bytes"}});
    pumpFor(50);
    m_portal->readsRefusedAsParallel = 3;
    const SavedClipboard saved = save();
    ASSERT_TRUE(saved.contents) << saved.failure.toStdString();
    const QList<QPair<QString, QByteArray>> both = {
        {QStringLiteral("text/plain;charset=utf-8"), "text"},
        {QStringLiteral("image/png"), "image bytes"}};
    EXPECT_EQ(saved.contents->formats, both);
    EXPECT_EQ(m_portal->readsRefusedAsParallel, 0);
}

TEST_F(PortalClipboardTest, MixedDeliveryAndPasteModeGoThroughThePortalClipboard)
{
    ASSERT_TRUE(startAndSettle());
    ASSERT_TRUE(pumpUntil([&] { return m_session->isReady(); }));
    m_portal->pasteOnChord = true;
    m_portal->copyByOther({{QStringLiteral("text/plain;charset=utf-8"), "mine"}});
    TypingSettings settings;
    settings.charactersPerSecond = 120;
    settings.humanize = false;
    TypingController controller(makePortalTypingEnvironment(
        m_session, [] { return keymapText("us"); }, {}, [&] { return settings; }, m_clipboard));
    std::optional<DeliveryOutcome> outcome;
    QString reason;
    QObject::connect(&controller, &TypingController::deliveryEnded,
                     [&](DeliveryHandle, DeliveryOutcome o, const QString& r) {
                         outcome = o;
                         reason = r;
                     });
    const std::size_t before = m_portal->keysyms.size();
    ASSERT_TRUE(controller.deliver(
        Snippet{QUuid::createUuid(), QStringLiteral("t"), QStringLiteral("a\u00e9\u00e8 b")}));
    ASSERT_TRUE(pumpUntil([&] { return outcome.has_value(); }, 10000));
    EXPECT_EQ(*outcome, DeliveryOutcome::finished) << reason.toStdString();
    // Finished means every key event was taken.
    EXPECT_TRUE(m_session->keysIdle());
    EXPECT_EQ(m_portal->pasted, QList<QByteArray>{QStringLiteral("\u00e9\u00e8").toUtf8()});
    const std::vector<std::pair<int, bool>> typed(m_portal->keysyms.begin() + qsizetype(before),
                                                  m_portal->keysyms.end());
    const std::vector<std::pair<int, bool>> expected = {
        {'a', true},     {'a', false}, {0xffe3, true}, {'v', true}, {'v', false},
        {0xffe3, false}, {' ', true},  {' ', false},   {'b', true}, {'b', false}};
    EXPECT_EQ(typed, expected);
    EXPECT_TRUE(pumpUntil([&] {
        return m_portal->selections.back() ==
               QStringList{QStringLiteral("text/plain;charset=utf-8")};
    })) << "the user's clipboard was not put back";

    outcome.reset();
    m_portal->pasted.clear();
    ASSERT_TRUE(controller.deliver(
        Snippet{QUuid::createUuid(), QStringLiteral("p"), QStringLiteral("pasted \u00e9")},
        TypingMode::paste));
    ASSERT_TRUE(pumpUntil([&] { return outcome.has_value(); }, 10000));
    EXPECT_EQ(*outcome, DeliveryOutcome::finished) << reason.toStdString();
    EXPECT_EQ(m_portal->pasted, QList<QByteArray>{QStringLiteral("pasted \u00e9").toUtf8()});

    // Without the clipboard granted, paste mode is refused and off-layout text named.
    TearDown();
    SetUp();
    m_portal->grantClipboard = false;
    ASSERT_TRUE(startAndSettle());
    EXPECT_FALSE(m_clipboard->isAvailable());
    settings.mode = TypingMode::paste;
    const TypingEnvironment refusing = makePortalTypingEnvironment(
        m_session, [] { return keymapText("us"); }, {}, [&] { return settings; }, m_clipboard);
    EXPECT_FALSE(refusing.isTrusted());
    EXPECT_EQ(m_clipboard->put(QStringLiteral("x"), {}, false),
              PostFailure(gnomeClipboardProblem()));
}

TEST(PortalRemoteDesktopWithoutPortalTest, FailsWithAReason)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isUp());
    PortalRemoteDesktop session(bus.connect(QStringLiteral("client")));
    session.start();
    ASSERT_TRUE(pumpUntil([&] { return session.state() != State::pending; }));
    EXPECT_EQ(session.state(), State::failed);
    EXPECT_TRUE(session.problem().contains(QStringLiteral("portal")));
}
} // namespace
