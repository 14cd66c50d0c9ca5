// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// The hot keys and the picker against a real X server, window manager and client: chords are
// pressed from outside with xdotool while the test form has the focus.
#include "FormClient.h"
#include "app/AppRoot.h"
#include "app/X11Session.h"
#include "hotkeys/HotKeyCenter.h"
#include "hotkeys/x11/X11HotKeyBackend.h"
#include "library/Preferences.h"
#include "library/SnippetStore.h"
#include "picker/PickerController.h"
#include "picker/PickerPanel.h"
#include "picker/PickerView.h"
#include "typing/TypingController.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <vector>

namespace {

const Snippet alpha{QUuid::createUuid(), "Alpha", QStringLiteral("H\u00e9llo\tw\u00f6rld \u2713")};
const Snippet bravo{QUuid::createUuid(), "Bravo", "bravo text"};
const Snippet charlie{QUuid::createUuid(), "Charlie", "charlie text"};
const Snippet delta{QUuid::createUuid(), "Delta", "delta text"};

// Another X client that owns Ctrl+Alt+3 before we ask for it.
class ChordOwner
{
public:
    ChordOwner()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_keycode_t three = 12;  // "3" on the server's default keymap
        for (int locks : {0, 2, 16, 18}) // none, Lock, Mod2 (Num Lock), both
            xcb_grab_key(m_connection, 0, screen->root,
                         uint16_t(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | locks), three,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~ChordOwner() { xcb_disconnect(m_connection); }

private:
    xcb_connection_t* m_connection;
};

class HotKeysE2E : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The app's own graph over the X11 session; the test watches its key grabs.
        auto session = std::make_unique<X11Session>();
        X11Session* x11 = session.get();
        config = new QTemporaryDir;
        root = new AppRoot(std::make_unique<Preferences>(config->filePath("Keyloom.json")),
                           std::move(session), nullptr);
        backend = x11->hotKeys();
        owner = new ChordOwner;
        root->registerDefaultHotKeys();
        form = new FormClient;
        ASSERT_TRUE(form->start());
    }
    static void TearDownTestSuite()
    {
        delete form;
        delete owner;
        delete root;
        delete config;
        backend = nullptr;
    }
    void SetUp() override
    {
        root->store().setSnippets({alpha, bravo, charlie, delta});
        ASSERT_TRUE(form->clear());
        ASSERT_TRUE(form->activate());
    }

    // Presses a chord from outside and waits until the delivery it started is over.
    static void press(const QString& chord)
    {
        ASSERT_TRUE(runXdotool({"key", chord}));
        QTest::qWait(100);
        QTRY_VERIFY_WITH_TIMEOUT(!root->typing().isTyping(), 10000);
        form->waitForQuiet(300, 3000);
    }
    static FormClient::Contents contents()
    {
        const auto c = form->contents();
        return c.value_or(FormClient::Contents{"<no answer>", {}, {}});
    }

    static inline X11HotKeyBackend* backend = nullptr;
    static inline QTemporaryDir* config = nullptr;
    static inline AppRoot* root = nullptr;
    static inline ChordOwner* owner = nullptr;
    static inline FormClient* form = nullptr;
};

TEST_F(HotKeysE2E, ChordOwnedByAnotherProgramLeavesTheOtherNine)
{
    EXPECT_EQ(root->hotKeys().refs(), (QList<uint32_t>{1, 2, 3, 5, 6, 7, 8, 9, 10}));
    press("ctrl+alt+3");
    EXPECT_EQ(contents().first, "");
    press("ctrl+alt+4");
    EXPECT_EQ(contents().first, "delta text");
}

TEST_F(HotKeysE2E, DigitTypesTheSnippetAtItsPositionIntoTheFocusedWindow)
{
    ASSERT_TRUE(backend);
    const int regrabs = backend->regrabCount();
    press("ctrl+alt+1");
    FormClient::Contents c = contents();
    EXPECT_EQ(c.first, QStringLiteral("H\u00e9llo"));
    EXPECT_EQ(c.second, QStringLiteral("w\u00f6rld \u2713"));
    // Typing bound spare keys for the accented letters; the hot keys' own keys did not move.
    QTest::qWait(1500);
    EXPECT_EQ(backend->regrabCount(), regrabs);

    ASSERT_TRUE(form->clear());
    ASSERT_TRUE(form->activate());
    press("ctrl+alt+5"); // four snippets: nothing at position 5
    EXPECT_EQ(contents().first, "");

    root->store().move({3}, 0);
    press("ctrl+alt+1");
    EXPECT_EQ(contents().first, "delta text");
}

// Swaps the symbols of two keycodes through another X client, and back on destruction.
class KeySwap
{
public:
    KeySwap(xcb_keycode_t a, xcb_keycode_t b) : m_a(a), m_b(b)
    {
        m_connection = xcb_connect(nullptr, nullptr);
        swap();
    }
    ~KeySwap()
    {
        swap();
        xcb_disconnect(m_connection);
    }

private:
    void swap()
    {
        auto* reply = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, m_a, 1), nullptr);
        auto* other = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, m_b, 1), nullptr);
        const int per = reply->keysyms_per_keycode;
        std::vector<xcb_keysym_t> a(xcb_get_keyboard_mapping_keysyms(reply),
                                    xcb_get_keyboard_mapping_keysyms(reply) + per);
        std::vector<xcb_keysym_t> b(xcb_get_keyboard_mapping_keysyms(other),
                                    xcb_get_keyboard_mapping_keysyms(other) + per);
        xcb_change_keyboard_mapping(m_connection, 1, m_a, uint8_t(per), b.data());
        xcb_change_keyboard_mapping(m_connection, 1, m_b, uint8_t(per), a.data());
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        free(reply);
        free(other);
    }

    xcb_connection_t* m_connection;
    xcb_keycode_t m_a, m_b;
};

TEST_F(HotKeysE2E, ChordsFollowTheirKeysWhenTheKeyboardMappingChanges)
{
    const int regrabs = backend->regrabCount();
    {
        KeySwap swap(10, 11); // "1" and "2" trade places
        QTest::qWait(800);
        EXPECT_EQ(backend->regrabCount(), regrabs + 2);
        press("ctrl+alt+2");
        EXPECT_EQ(contents().first, "bravo text");
        ASSERT_TRUE(form->clear());
        press("ctrl+alt+1");
        EXPECT_EQ(contents().first.left(1), "H");
        ASSERT_TRUE(form->clear());
        ASSERT_TRUE(form->activate());
    }
    QTest::qWait(800);
    EXPECT_EQ(backend->regrabCount(), regrabs + 4);
    press("ctrl+alt+2");
    EXPECT_EQ(contents().first, "bravo text");
}

TEST_F(HotKeysE2E, PickerOpensAtThePointerAndTypesThePickIntoThePreviousWindow)
{
    ASSERT_TRUE(runXdotool({"mousemove", "300", "200"}));
    ASSERT_TRUE(runXdotool({"key", "ctrl+alt+space"}));
    PickerController& picker = root->picker();
    QTRY_VERIFY_WITH_TIMEOUT(picker.panel() && picker.panel()->isActiveWindow(), 5000);
    EXPECT_EQ(picker.panel()->pos(), QPoint(300, 200));
    EXPECT_EQ(picker.previousApp(), form->windowId());
    auto* search = picker.panel()->findChild<PickerView*>()->searchField();
    EXPECT_TRUE(search->hasFocus());

    ASSERT_TRUE(runXdotool({"type", "--delay", "20", "char"}));
    QTRY_COMPARE(search->text(), "char");
    press("Return");
    EXPECT_EQ(picker.panel(), nullptr);
    EXPECT_EQ(contents().first, "charlie text");
}

TEST_F(HotKeysE2E, AHeldChordActsOncePerPress)
{
    PickerController& picker = root->picker();
    ASSERT_EQ(picker.panel(), nullptr);
    // Presses and releases of Ctrl+Alt+Space as the server reports them, keys repeating while held.
    const auto send = [](uint8_t type, xcb_timestamp_t time) {
        xcb_key_press_event_t event{};
        event.response_type = type;
        event.detail = 65; // space on the server's default keymap
        event.state = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2;
        event.time = time;
        backend->nativeEventFilter("xcb_generic_event_t", &event, nullptr);
        QCoreApplication::sendPostedEvents(); // the action runs from the event loop
    };
    send(XCB_KEY_PRESS, 1000);
    for (xcb_timestamp_t t = 1660; t < 3000; t += 40)
        send(XCB_KEY_PRESS, t);
    EXPECT_NE(picker.panel(), nullptr);
    send(XCB_KEY_RELEASE, 3000);
    send(XCB_KEY_PRESS, 3100);
    EXPECT_EQ(picker.panel(), nullptr);
    // A release that never came does not keep the chord dead.
    send(XCB_KEY_PRESS, 5000);
    EXPECT_NE(picker.panel(), nullptr);
    picker.close();
    // Without detectable auto-repeat the server repeats a held key as a release and a press at
    // (almost) the same time.
    send(XCB_KEY_RELEASE, 6000);
    send(XCB_KEY_PRESS, 6100);
    EXPECT_NE(picker.panel(), nullptr);
    for (xcb_timestamp_t t = 6760; t < 8000; t += 40) {
        send(XCB_KEY_RELEASE, t);
        send(XCB_KEY_PRESS, t + (t % 3));
    }
    EXPECT_NE(picker.panel(), nullptr);
    send(XCB_KEY_RELEASE, 8000);
    send(XCB_KEY_PRESS, 8150);
    EXPECT_EQ(picker.panel(), nullptr);
    QTest::qWait(200);
}

TEST_F(HotKeysE2E, EscapeTheHotKeyOrAClickElsewhereCloseThePickerWithoutTyping)
{
    PickerController& picker = root->picker();
    const QString window = QString::number(form->windowId());
    const QList<QStringList> closers{
        {"key", "Escape"},
        {"key", "ctrl+alt+space"},
        {"mousemove", "--window", window, "20", "20", "click", "1"},
    };
    for (const QStringList& closer : closers) {
        SCOPED_TRACE(closer.join(' ').toStdString());
        ASSERT_TRUE(runXdotool({"mousemove", "500", "400"}));
        ASSERT_TRUE(runXdotool({"key", "ctrl+alt+space"}));
        QTRY_VERIFY_WITH_TIMEOUT(picker.panel() && picker.panel()->isActiveWindow(), 5000);
        ASSERT_TRUE(runXdotool(closer));
        QTRY_COMPARE_WITH_TIMEOUT(picker.panel(), nullptr, 5000);
        form->waitForQuiet(500, 3000);
        EXPECT_EQ(contents().first, "");
        EXPECT_FALSE(root->typing().isTyping());
        // The keyboard focus is back in the form.
        ASSERT_TRUE(runXdotool({"type", "x"}));
        form->waitForQuiet(300, 3000);
        EXPECT_EQ(contents().first, "x");
        ASSERT_TRUE(form->clear());
    }
}

} // namespace
