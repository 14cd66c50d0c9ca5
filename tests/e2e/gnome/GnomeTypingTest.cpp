// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// Typing on GNOME: keysyms through mutter's RemoteDesktop D-Bus API (the API the RemoteDesktop
// portal runs on; the poster and the session's key path are the ones the app ships) into real Qt
// and GTK Wayland clients on a headless mutter. Runs inside muttersession.sh. Prints the figures
// it measures (lines starting "GNOME e2e:").
#include "FormClient.h"
#include "MutterRemoteDesktop.h"
#include "support/EventLoopWait.h"
#include "typing/TypingController.h"
#include "typing/portal/PortalTypingEnvironment.h"
#include "wayland/WaylandConnection.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <iostream>

// Checks what a client receives against what was sent, character by character, with one session
// and one compositor connection shared by the whole suite. Text normally goes through deliver(),
// which builds a controller over environment() and waits for its end; two tests send keysyms
// straight to the session instead. The result is read back from the client, by asking the Qt form
// or by polling the GTK receiver's file. A client must have the keyboard before keys are sent, and
// waits here run the Qt event loop. Tests that restart the session leave it started for the next
// one.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {
// What a US layout types: every printable ASCII character, tabs and line breaks.
const QString layoutText = [] {
    QString text;
    // 0x20 (space) to 0x7e (~) gives 95 characters; 0x7f is the control character DEL and stays
    // out. The tail below adds 48 more, so the text has 143.
    for (char c = 0x20; c < 0x7f; ++c)
        text += QLatin1Char(c);
    return text + QStringLiteral("\tafter a tab\nsecond line {x} [y] ~@#$%^&*_+|<>?\n");
}();

// Mostly characters a US layout lacks.
const QString mixedText =
    QString::fromUtf8("Plain ASCII: {x} [y] ~@#$%^&*_+|<>?\n"
                      "Latin-1: café naïve Ñandú ÆØÅ ß ÿ ¿¡ «»\n"
                      "Cyrillic: Съешь же ещё этих булок\tGreek: Ωμέγα\n"
                      "CJK: 漢字かなカナ한국어 Emoji: 👍🏽 ❤️ end");

int runs()
{
    const int n = qEnvironmentVariableIntValue("KEYLOOM_E2E_RUNS");
    // An unset or non-numeric variable reads as 0, so it gives 3 runs, as do zero and negative
    // values.
    return n > 0 ? n : 3;
}

// Characters lost (missing at the end) and wrong (differing where both have one).
struct Tally
{
    qsizetype characters = 0, wrong = 0, lost = 0;
    // Compares position by position without realigning, so one character dropped early also makes
    // later ones wrong: "abc" received as "bc" counts 2 wrong and 1 lost. Sizes are in UTF-16
    // units, and calls add up over runs.
    void add(const QString& expected, const QString& got)
    {
        characters += expected.size();
        const qsizetype common = std::min(expected.size(), got.size());
        for (qsizetype i = 0; i < common; ++i)
            wrong += expected[i] != got[i];
        lost += std::max<qsizetype>(0, expected.size() - got.size());
        // Surplus characters count as wrong: "ab" received as "abx" adds 1.
        wrong += std::max<qsizetype>(0, got.size() - expected.size());
    }
};

// The GTK receiver of the Wayland suite: its text arrives in a file, and OUT.focused exists
// while it has the keyboard.
class GtkReceiver
{
public:
    // Returns true once the script runs and has the keyboard, so a caller may send keys straight
    // away. False means that python3 did not start within 5 s or focus did not come within 15 s.
    bool start()
    {
        m_out = m_dir.filePath(QStringLiteral("gtk.txt"));
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Keeps GTK on Wayland even where an X display is also available. The environment has to
        // be set before the process starts.
        environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral("python3"), {QStringLiteral(KEYLOOM_GTK_RECEIVER), m_out});
        // mutter gives a new window the keyboard.
        return m_process.waitForStarted(5000) &&
               pumpUntil([&] { return QFile::exists(m_out + QStringLiteral(".focused")); }, 15000);
    }
    bool focused() const { return QFile::exists(m_out + QStringLiteral(".focused")); }
    // A file that cannot be opened reads as empty text, the same as nothing typed yet, so callers
    // can poll from the start.
    QString text() const
    {
        QFile file(m_out);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Asks the process to end and kills it after 3 s. This runs before the members are destroyed,
    // so the script is stopped before its directory is removed.
    ~GtkReceiver()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

private:
    // Declared before the process, hence destroyed after it.
    QTemporaryDir m_dir;
    QString m_out;
    QProcess m_process;
};

class GnomeTypingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_connection = WaylandConnection::open();
        ASSERT_NE(s_connection, nullptr) << "no compositor";
        s_session = std::make_shared<MutterRemoteDesktop>(QDBusConnection::sessionBus());
        s_session->start();
        // Waits for the state to leave pending, not for success, so a refused start is reported at
        // once with its problem text and does not use up the 10 s.
        ASSERT_TRUE(pumpUntil(
            [] { return s_session->state() != RemoteDesktopSession::State::pending; }, 10000));
        ASSERT_TRUE(s_session->isStarted()) << s_session->problem().toStdString();
    }
    static void TearDownTestSuite()
    {
        s_session.reset();
        s_connection.reset();
    }

    // Fixed settings make runs comparable: 120 characters per second is about 8.3 ms each, without
    // humanizing. The keymap callback holds a raw pointer to the suite's connection, so an
    // environment must not outlive it; the settings are captured by value because the local is
    // gone after the return.
    static TypingEnvironment environment(TypingMode mode = TypingMode::type)
    {
        TypingSettings settings;
        settings.mode = mode;
        settings.charactersPerSecond = 120;
        settings.humanize = false;
        WaylandConnection* connection = s_connection.get();
        return makePortalTypingEnvironment(
            s_session, [connection] { return connection->seatKeymap(); }, {},
            [settings] { return settings; });
    }

    struct Ended
    {
        DeliveryOutcome outcome = DeliveryOutcome::finished;
        QString reason;
    };
    // An empty result means that the controller refused the text or that no end was reported
    // within 120 s. The end describes the sending side, so tests wait for the client's text
    // separately.
    static std::optional<Ended> deliver(const QString& text)
    {
        TypingController controller(environment());
        std::optional<Ended> ended;
        // Connected before deliver() is called, so an end reported during that call is not missed.
        QObject::connect(&controller, &TypingController::deliveryEnded,
                         [&](DeliveryHandle, DeliveryOutcome outcome, const QString& reason) {
                             ended = Ended{outcome, reason};
                         });
        if (!controller.deliver(Snippet{QUuid::createUuid(), QStringLiteral("t"), text}))
            return std::nullopt;
        pumpUntil([&] { return ended.has_value(); }, 120000);
        return ended;
    }

    static inline std::unique_ptr<WaylandConnection> s_connection;
    static inline std::shared_ptr<MutterRemoteDesktop> s_session;
};

TEST_F(GnomeTypingTest, TheLayoutsCharactersArriveExactlyInQtAndGtk)
{
    // Totals over all runs, one per client. The blocks below end the form's lifetime before the
    // GTK receiver starts, so the two do not compete for the keyboard.
    Tally qt, gtk;
    {
        FormClient form;
        ASSERT_TRUE(form.start()) << "the test form did not start";
        // The form reports focus only while its window is active: mutter gave it the keyboard.
        ASSERT_TRUE(
            form.waitFor([](const QJsonObject& e) { return e.value("event") == "focus"; }, 15000))
            << "the form did not get the keyboard";
        ASSERT_TRUE(form.activate(QStringLiteral("area")));
        for (int run = 0; run < runs(); ++run) {
            ASSERT_TRUE(form.clear());
            const std::optional<Ended> ended = deliver(layoutText);
            ASSERT_TRUE(ended) << "not trusted";
            EXPECT_EQ(ended->outcome, DeliveryOutcome::finished) << ended->reason.toStdString();
            form.waitForQuiet(300, 10000);
            // A form that does not answer counts as empty text, which tallies the whole run as
            // lost.
            const QString got = form.contents().value_or(FormClient::Contents{}).area;
            qt.add(layoutText, got);
            EXPECT_EQ(got, layoutText) << "run " << run;
        }
    }
    {
        GtkReceiver receiver;
        ASSERT_TRUE(receiver.start()) << "the GTK receiver did not get the keyboard";
        for (int run = 0; run < runs(); ++run) {
            // The receiver is not cleared between runs. Remembering what it already holds lets
            // each run be judged by its own part, so an earlier failure does not spoil later ones.
            const QString before = receiver.text();
            const std::optional<Ended> ended = deliver(layoutText);
            ASSERT_TRUE(ended) << "not trusted";
            EXPECT_EQ(ended->outcome, DeliveryOutcome::finished) << ended->reason.toStdString();
            pumpUntil([&] { return receiver.text() == before + layoutText; }, 10000);
            const QString got = receiver.text().mid(before.size());
            gtk.add(layoutText, got);
            EXPECT_EQ(got, layoutText) << "run " << run;
        }
    }
    // With the default three runs each client is sent 3 × 143 = 429 characters.
    for (const auto& [name, tally] : {std::pair{"Qt", qt}, std::pair{"GTK", gtk}})
        std::cout << "GNOME e2e: layout text at 120 chars/s into " << name << ": " << runs()
                  << " runs, " << tally.characters << " characters, " << tally.wrong << " wrong, "
                  << tally.lost << " lost\n";
}

TEST_F(GnomeTypingTest, AFreshSessionTypesItsFirstCharacter)
{
    // mutter drops the first key of a new session: the session spends it on Shift.
    GtkReceiver receiver;
    // The receiver gets focus before the session restarts, so the wait for its window cannot hide
    // a session that is not yet ready for keys.
    ASSERT_TRUE(receiver.start()) << "the GTK receiver did not get the keyboard";
    // Grows by one word a round ("first0 first1 first2 "), because the same receiver keeps its
    // text; a character lost in one round fails the later rounds too.
    QString expected;
    for (int round = 0; round < 3; ++round) {
        s_session->stop();
        s_session->start();
        ASSERT_TRUE(pumpUntil([] { return s_session->isStarted(); }, 10000));
        const QString word = QStringLiteral("first%1 ").arg(round);
        expected += word;
        // Follows the start without a pause: a wait here would defeat the test.
        const std::optional<Ended> ended = deliver(word);
        ASSERT_TRUE(ended) << "not trusted";
        EXPECT_EQ(ended->outcome, DeliveryOutcome::finished) << ended->reason.toStdString();
        pumpUntil([&] { return receiver.text() == expected; }, 5000);
        EXPECT_EQ(receiver.text(), expected);
    }
}

TEST_F(GnomeTypingTest, HowSoonAFreshSessionTakesKeys)
{
    // A figure, not a check of the product: straight after Start (and the session's Shift tap),
    // one distinct letter every 40 ms; the first letter that arrives tells how long mutter needs
    // before a new session's keys reach the window.
    GtkReceiver receiver;
    ASSERT_TRUE(receiver.start()) << "the GTK receiver did not get the keyboard";
    constexpr int probes = 24; // a to x
    constexpr int intervalMs = 40;
    for (int round = 0; round < 3; ++round) {
        s_session->stop();
        s_session->start();
        ASSERT_TRUE(pumpUntil([] { return s_session->isStarted(); }, 10000));
        const QString before = receiver.text();
        for (int i = 0; i < probes; ++i) {
            // For ASCII letters the X keysym equals the character code.
            const std::uint32_t keysym = 'a' + i;
            s_session->notifyKeysym(keysym, true);
            s_session->notifyKeysym(keysym, false);
            pumpFor(intervalMs);
        }
        // An end mark. Keys arrive in the order sent, so once it shows, each probe has either
        // arrived or been dropped, and the text can be read without a further wait.
        s_session->notifyKeysym('|', true);
        s_session->notifyKeysym('|', false);
        ASSERT_TRUE(pumpUntil([&] { return receiver.text().endsWith(QLatin1Char('|')); }, 10000));
        const QString arrived = receiver.text().mid(before.size()).chopped(1);
        // The letter encodes when it was sent: if "def…x" arrives, first is 3 and the figure is 3
        // × 40 = 120 ms. With nothing arrived it becomes 24, which the check below rejects.
        const int first = arrived.isEmpty() ? probes : int(arrived.front().unicode() - 'a');
        EXPECT_LT(first, probes) << "no key of the fresh session arrived";
        std::cout << "GNOME e2e: fresh session round " << round << ": probes arrived \""
                  << arrived.toStdString() << "\"; first key arrived when sent "
                  << first * intervalMs << " ms after the session started (warm-up "
                  << RemoteDesktopSession::warmUp.count() << " ms)\n";
        // What arrives is what was sent from some point on: nothing is lost after it.
        QString fromFirst;
        for (int i = first; i < probes; ++i)
            fromFirst += QChar(char16_t('a' + i));
        EXPECT_EQ(arrived, fromFirst);
    }
}

TEST_F(GnomeTypingTest, ACharacterOffTheLayoutEndsTheDeliveryNamingIt)
{
    GtkReceiver receiver;
    ASSERT_TRUE(receiver.start()) << "the GTK receiver did not get the keyboard";
    const std::optional<Ended> ended = deliver(mixedText);
    ASSERT_TRUE(ended) << "not trusted";
    EXPECT_EQ(ended->outcome, DeliveryOutcome::failed);
    EXPECT_TRUE(ended->reason.contains(QStringLiteral("é"))) << ended->reason.toStdString();
    // Everything before it arrived exactly, and nothing after it.
    const QString typed = mixedText.left(mixedText.indexOf(QStringLiteral("é")));
    pumpUntil([&] { return receiver.text() == typed; }, 10000);
    // The wait above ends as soon as the text matches; this pause gives characters typed past the
    // é time to show up.
    pumpFor(300);
    EXPECT_EQ(receiver.text(), typed);
    std::cout << "GNOME e2e: mixed text into GTK: " << receiver.text().size() << " of "
              << typed.size() << " characters before the first one off the layout arrived; "
              << "the delivery failed with: " << ended->reason.toStdString() << "\n";
}

TEST_F(GnomeTypingTest, MutterDropsKeysymsOffTheLayoutAndTheClipboardNeedsFocus)
{
    GtkReceiver receiver;
    ASSERT_TRUE(receiver.start()) << "the GTK receiver did not get the keyboard";

    // Straight through the session, past canType: what mutter does with the rest.
    QString offLayout;
    // Goes by code points, not UTF-16 units, so an emoji outside the basic plane stays one
    // character and gives one keysym. Tabs and line breaks fall below the limit and are skipped.
    for (const char32_t c : mixedText.toUcs4()) {
        if (c > 0x7e)
            offLayout += QString::fromUcs4(&c, 1);
    }
    for (const char32_t c : offLayout.toUcs4()) {
        // Latin-1 characters are their own keysyms (é is 0xe9); others are the code point plus
        // 0x01000000, so 漢 (U+6F22) becomes 0x01006f22.
        const std::uint32_t keysym = c < 0x100 ? c : 0x01000000 + c;
        s_session->notifyKeysym(keysym, true);
        s_session->notifyKeysym(keysym, false);
    }
    // This mark is on the layout, so it arrives even when everything before it is dropped, and
    // ends the wait.
    s_session->notifyKeysym('|', true);
    s_session->notifyKeysym('|', false);
    ASSERT_TRUE(pumpUntil([&] { return receiver.text().endsWith(QLatin1Char('|')); }, 10000));
    // The receiver started empty, so whatever it holds besides the mark came from the keysyms
    // above.
    const qsizetype arrived = receiver.text().size() - 1;
    std::cout << "GNOME e2e: " << offLayout.toUcs4().size()
              << " keysyms off the layout sent through mutter's session: " << arrived
              << " arrived\n";
    EXPECT_EQ(arrived, 0);

    // Setting the clipboard from a window that does not have the keyboard, then Ctrl+V.
    const QString mark = QStringLiteral("from the background ✓");
    QGuiApplication::clipboard()->setText(mark);
    pumpFor(300);
    const QString before = receiver.text();
    environment().poster->post(Keystroke::key(Keystroke::vKey, Keystroke::commandFlag));
    // When nothing is pasted this runs its full 2 s. Either outcome is printed and neither fails
    // the test.
    pumpUntil([&] { return receiver.text() != before; }, 2000);
    const bool pasted = receiver.text().endsWith(mark);
    std::cout << "GNOME e2e: clipboard set by an unfocused Qt client, Ctrl+V through the "
              << "session: " << (pasted ? "pasted" : "nothing pasted") << "\n";
    // Shows that the receiver still had the keyboard, so a missing paste cannot be put down to
    // lost focus.
    EXPECT_TRUE(receiver.focused());
}
} // namespace
