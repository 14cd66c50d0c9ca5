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
#include "support/EventLoopWait.h"
#include "typing/TypingController.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <memory>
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

// The server's keyboard mapping as another client reads it.
std::vector<xcb_keysym_t> keyboardMapping()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_setup_t* setup = xcb_get_setup(connection);
    auto* reply = xcb_get_keyboard_mapping_reply(
        connection,
        xcb_get_keyboard_mapping(connection, setup->min_keycode,
                                 uint8_t(setup->max_keycode - setup->min_keycode + 1)),
        nullptr);
    std::vector<xcb_keysym_t> keysyms;
    if (reply) {
        const xcb_keysym_t* first = xcb_get_keyboard_mapping_keysyms(reply);
        keysyms.assign(first, first + xcb_get_keyboard_mapping_keysyms_length(reply));
        free(reply);
    }
    xcb_disconnect(connection);
    return keysyms;
}

// Each test gets the app's own graph over the session's real backends, a fresh form and a
// fresh owner of Ctrl+Alt+3; nothing carries over from one test to the next.
class HotKeysE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The app's own graph over the X11 session; the test watches its key grabs.
        auto session = std::make_unique<X11Session>();
        X11Session* x11 = session.get();
        root = std::make_unique<AppRoot>(
            std::make_unique<Preferences>(config.filePath("Keyloom.json")), std::move(session),
            nullptr);
        backend = x11->hotKeys();
        QObject::connect(&root->typing(), &TypingController::deliveryEnded,
                         [this] { ++deliveriesEnded; });
        owner = std::make_unique<ChordOwner>();
        root->registerDefaultHotKeys();
        ASSERT_TRUE(backend);
        ASSERT_TRUE(form.start());
        root->store().setSnippets({alpha, bravo, charlie, delta});
        ASSERT_TRUE(form.activate());
    }
    void TearDown() override
    {
        owner.reset();
        root.reset();
    }

    // Presses a chord (or a key) from outside and waits until the delivery it started is over
    // and the form has seen all of it.
    void press(const QString& chord)
    {
        const int before = deliveriesEnded;
        ASSERT_TRUE(runXdotool({"key", chord}));
        ASSERT_TRUE(pumpUntil([&] { return deliveriesEnded > before; }, 10000))
            << chord.toStdString() << " delivered nothing";
        form.waitForQuiet(300, 3000);
    }
    // Presses a chord that must deliver nothing, then Ctrl+Alt+2: the X server reports the
    // presses in order and the registry runs them in order, so once the second delivery ended
    // the first chord was handled. Only the second delivered anything.
    void pressExpectingNothing(const QString& chord)
    {
        const int before = deliveriesEnded;
        ASSERT_TRUE(runXdotool({"key", chord}));
        press("ctrl+alt+2");
        EXPECT_EQ(deliveriesEnded, before + 1) << chord.toStdString() << " delivered something";
        EXPECT_EQ(contents().first, bravo.text);
        ASSERT_TRUE(form.clear());
    }
    FormClient::Contents contents()
    {
        const auto c = form.contents();
        return c.value_or(FormClient::Contents{"<no answer>", {}, {}});
    }

    QTemporaryDir config;
    X11HotKeyBackend* backend = nullptr; // the session's
    std::unique_ptr<AppRoot> root;
    std::unique_ptr<ChordOwner> owner;
    FormClient form;
    int deliveriesEnded = 0;
};

TEST_F(HotKeysE2E, ChordOwnedByAnotherProgramLeavesTheOtherNine)
{
    EXPECT_EQ(root->hotKeys().refs(), (QList<uint32_t>{1, 2, 3, 5, 6, 7, 8, 9, 10}));
    pressExpectingNothing("ctrl+alt+3");
    press("ctrl+alt+4");
    EXPECT_EQ(contents().first, "delta text");
}

TEST_F(HotKeysE2E, DigitTypesTheSnippetAtItsPositionIntoTheFocusedWindow)
{
    const std::vector<xcb_keysym_t> mapping = keyboardMapping();
    const int regrabs = backend->regrabCount();
    press("ctrl+alt+1");
    FormClient::Contents c = contents();
    EXPECT_EQ(c.first, QStringLiteral("H\u00e9llo"));
    EXPECT_EQ(c.second, QStringLiteral("w\u00f6rld \u2713"));
    // Typing bound spare keys for the accented letters and puts them back afterwards.
    EXPECT_TRUE(pumpUntil([&] { return keyboardMapping() == mapping; }, 10000))
        << "the spare keys were not put back";

    ASSERT_TRUE(form.clear());
    ASSERT_TRUE(form.activate());
    pressExpectingNothing("ctrl+alt+5"); // four snippets: nothing at position 5

    root->store().move({3}, 0);
    press("ctrl+alt+1");
    EXPECT_EQ(contents().first, "delta text");
    // The spare keys came and went long before these two deliveries ended: the hot keys' own
    // keys never moved meanwhile.
    EXPECT_EQ(backend->regrabCount(), regrabs);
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
        EXPECT_TRUE(pumpUntil([&] { return backend->regrabCount() >= regrabs + 2; }));
        EXPECT_EQ(backend->regrabCount(), regrabs + 2);
        press("ctrl+alt+2");
        EXPECT_EQ(contents().first, "bravo text");
        ASSERT_TRUE(form.clear());
        press("ctrl+alt+1");
        EXPECT_EQ(contents().first.left(1), "H");
        ASSERT_TRUE(form.clear());
        ASSERT_TRUE(form.activate());
    }
    EXPECT_TRUE(pumpUntil([&] { return backend->regrabCount() >= regrabs + 4; }));
    EXPECT_EQ(backend->regrabCount(), regrabs + 4);
    press("ctrl+alt+2");
    EXPECT_EQ(contents().first, "bravo text");
}

TEST_F(HotKeysE2E, PickerOpensAtThePointerAndTypesThePickIntoThePreviousWindow)
{
    ASSERT_TRUE(runXdotool({"mousemove", "300", "200"}));
    ASSERT_TRUE(runXdotool({"key", "ctrl+alt+space"}));
    PickerController& picker = root->picker();
    ASSERT_TRUE(pumpUntil([&] { return picker.panel() && picker.panel()->isActiveWindow(); }));
    EXPECT_EQ(picker.panel()->pos(), QPoint(300, 200));
    EXPECT_EQ(picker.previousApp(), form.windowId());
    auto* search = picker.panel()->findChild<PickerView*>()->searchField();
    EXPECT_TRUE(search->hasFocus());

    ASSERT_TRUE(runXdotool({"type", "--delay", "20", "char"}));
    EXPECT_TRUE(pumpUntil([&] { return search->text() == "char"; }));
    press("Return");
    EXPECT_EQ(picker.panel(), nullptr);
    EXPECT_EQ(contents().first, "charlie text");
}

TEST_F(HotKeysE2E, AHeldChordActsOncePerPress)
{
    PickerController& picker = root->picker();
    ASSERT_EQ(picker.panel(), nullptr);
    // Presses and releases of Ctrl+Alt+Space as the server reports them, keys repeating while held.
    const auto send = [this](uint8_t type, xcb_timestamp_t time) {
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
}

TEST_F(HotKeysE2E, EscapeTheHotKeyOrAClickElsewhereCloseThePickerWithoutTyping)
{
    PickerController& picker = root->picker();
    const QString window = QString::number(form.windowId());
    const QList<QStringList> closers{
        {"key", "Escape"},
        {"key", "ctrl+alt+space"},
        {"mousemove", "--window", window, "20", "20", "click", "1"},
    };
    for (const QStringList& closer : closers) {
        SCOPED_TRACE(closer.join(' ').toStdString());
        ASSERT_TRUE(runXdotool({"mousemove", "500", "400"}));
        ASSERT_TRUE(runXdotool({"key", "ctrl+alt+space"}));
        ASSERT_TRUE(pumpUntil([&] { return picker.panel() && picker.panel()->isActiveWindow(); }));
        ASSERT_TRUE(runXdotool(closer));
        ASSERT_TRUE(pumpUntil([&] { return picker.panel() == nullptr; }));
        EXPECT_FALSE(root->typing().isTyping());
        // The keyboard focus is back in the form, and the only text there is what comes now.
        ASSERT_TRUE(runXdotool({"type", "x"}));
        EXPECT_TRUE(pumpUntil([&] { return contents().first == "x"; }));
        EXPECT_EQ(deliveriesEnded, 0);
        ASSERT_TRUE(form.clear());
    }
}

} // namespace
