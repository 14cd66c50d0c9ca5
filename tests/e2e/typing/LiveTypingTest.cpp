// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// The live typing environment against real X clients: the test form (Qt) and xterm.
#include "FormClient.h"
#include "X11Session.h"
#include "support/EventLoopWait.h"
#include "typing/TypingController.h"
#include "typing/x11/X11Connection.h"
#include "typing/x11/X11KeystrokePoster.h"
#include "typing/x11/X11TypingEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <thread>

// Failures show the text, not its UTF-16 units.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {
// Every script and sequence users complain about: accents precomposed and combining, other
// Latin, Cyrillic, Greek, CJK, emoji with joiners, flags and skin tones, tabs and newlines.
const QString mixedText =
    QString::fromUtf8("Plain ASCII: {x} [y] ~@#$%^&*_+|<>?\n"
                      "Latin-1: café naïve Ñandú ÆØÅ ß ÿ ¿¡ «»\n"
                      "Other Latin: Łódź Œuvre ĞİŞ ő ű Ž Ș\n"
                      "Cyrillic: Съешь же ещё этих булок\tGreek: Ωμέγα ΣΊΣΥΦΟΣ\n"
                      "CJK: 漢字かなカナ한국어\n"
                      "Emoji: 👨‍👩‍👧‍👦 🇩🇪 👍🏽 ❤️\n"
                      "Combining: e\u0301 a\u0308\u0301 n\u0303 end");

TypingSettings typingAt(double charactersPerSecond)
{
    TypingSettings settings;
    settings.mode = TypingMode::type;
    settings.charactersPerSecond = charactersPerSecond;
    settings.humanize = false;
    return settings;
}

TypingSettings pasting()
{
    TypingSettings settings;
    settings.mode = TypingMode::paste;
    return settings;
}

Snippet snippet(const QString& text)
{
    return Snippet{QUuid::createUuid(), QStringLiteral("test"), text};
}

// One busy loop per core for as long as it lives.
class BusyCores
{
public:
    BusyCores()
    {
        for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i) {
            m_loops.push_back(std::make_unique<QProcess>());
            m_loops.back()->start(QStringLiteral("sh"), {"-c", "while :; do :; done"});
            m_loops.back()->waitForStarted();
        }
    }
    ~BusyCores()
    {
        for (auto& loop : m_loops) {
            loop->kill();
            loop->waitForFinished(2000);
        }
    }
    bool running() const
    {
        return std::all_of(m_loops.begin(), m_loops.end(),
                           [](const auto& loop) { return loop->state() == QProcess::Running; });
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_loops;
};

class LiveTypingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_x11 = std::make_shared<X11Connection>();
        s_environment = new TypingEnvironment(makeX11TypingEnvironment(s_x11, {}));
        s_form = new FormClient;
        ASSERT_TRUE(s_form->start()) << "the test form did not start";
        s_pristineKeymap = new QString(X11Session::keymapDump());
    }

    static void TearDownTestSuite()
    {
        delete s_form;
        s_form = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_form->clear());
        s_form->forgetEvents();
    }

    void TearDown() override
    {
        // A test that leaves a key down, Caps Lock on or another layout breaks the next one.
        X11Session::setCapsLock(false);
        X11Session::lockGroup(0);
        if (m_layoutChanged) {
            EXPECT_TRUE(X11Session::setLayout({"-layout", "us"}));
        }
        EXPECT_EQ(X11Session::keysDown(), QStringList());
    }

    // Delivers `text` through a controller over the live environment with fixed settings and
    // waits until it has finished.
    static void deliver(const QString& text, const TypingSettings& settings, int timeoutMs = 60000)
    {
        TypingController controller(environmentWith(settings));
        controller.deliver(snippet(text));
        pumpUntil([&] { return !controller.isTyping(); }, timeoutMs);
        EXPECT_FALSE(controller.isTyping()) << "delivery did not finish in time";
    }

    static TypingEnvironment environmentWith(const TypingSettings& settings)
    {
        TypingEnvironment environment = *s_environment;
        environment.settings = [settings] { return settings; };
        return environment;
    }

    static FormClient::Contents contents()
    {
        s_form->waitForQuiet(300, 10000);
        const auto contents = s_form->contents();
        return contents.value_or(FormClient::Contents{});
    }

    // The keymap as it was before any delivery, once the poster has put it back.
    static void expectKeymapRestored()
    {
        pumpFor(X11KeystrokePoster::restoreDelayMs + 500);
        EXPECT_EQ(X11Session::keymapDump(), *s_pristineKeymap);
    }

    bool m_layoutChanged = false;
    static inline std::shared_ptr<X11Connection> s_x11;
    static inline TypingEnvironment* s_environment = nullptr;
    static inline FormClient* s_form = nullptr;
    static inline QString* s_pristineKeymap = nullptr;
};

TEST_F(LiveTypingTest, TypesEveryScriptExactlyAtFullSpeedAndPutsTheKeymapBack)
{
    ASSERT_TRUE(s_form->activate(QStringLiteral("area")));
    deliver(mixedText, typingAt(TypingSettings::maximumSpeed));
    EXPECT_EQ(contents().area, mixedText);
    expectKeymapRestored();
}

TEST_F(LiveTypingTest, PastesEveryScriptExactly)
{
    ASSERT_TRUE(s_form->activate(QStringLiteral("area")));
    deliver(mixedText, pasting());
    EXPECT_EQ(contents().area, mixedText);
}

TEST_F(LiveTypingTest, TabMovesToTheNextFieldAndNewlineSubmits)
{
    ASSERT_TRUE(s_form->activate(QStringLiteral("first")));
    deliver(QStringLiteral("user@example.org\tSecret \u00e9\u20ac\n"), typingAt(60));
    const auto submitted =
        s_form->waitFor([](const QJsonObject& e) { return e.value("event") == "return"; }, 5000);
    ASSERT_TRUE(submitted);
    EXPECT_EQ(s_form->events()[*submitted].value("field").toString(), QStringLiteral("second"));
    const FormClient::Contents fields = contents();
    EXPECT_EQ(fields.first, QStringLiteral("user@example.org"));
    EXPECT_EQ(fields.second, QStringLiteral("Secret \u00e9\u20ac"));
}

// More distinct missing characters than spare keycodes: bindings change in batches while
// typing, and no press may be read with a later binding.
TEST_F(LiveTypingTest, TypesMoreMissingCharactersThanSpareKeysHold)
{
    QString text;
    for (char32_t codePoint = 0x4E00; codePoint < 0x4E00 + 150; ++codePoint)
        text += QString::fromUcs4(&codePoint, 1);
    text += text.left(40); // and back to characters bound long ago
    ASSERT_TRUE(s_form->activate(QStringLiteral("area")));
    deliver(text, typingAt(TypingSettings::maximumSpeed));
    EXPECT_EQ(contents().area, text);
    expectKeymapRestored();
}

// A long text with about 150 characters the layout lacks, at 120 characters a second, while
// every core is busy: the receiver falls behind, and no press may be read with a binding made
// after it.
TEST_F(LiveTypingTest, TypesALongTextWithManyMissingCharactersExactlyWhileTheMachineIsBusy)
{
    QString text;
    const QString missing = QString::fromUtf8(
        "ÄÖÜßéèêàçñøåæœłżźśćńőűğışțăâîșđčřůýžŁŻŹŚĆŃŐŰĞİŞȚĂÂÎȘĐČŘŮÝŽ"
        "абвгдежзийклмнопрстуфхцчшщъыьэюяΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ"
        "漢字仮名交じり文日本語中文한국어테스트€£¥©®±×÷");
    const QList<uint> codePoints = missing.toUcs4();
    for (qsizetype i = 0; i < codePoints.size(); ++i) {
        const char32_t codePoint = codePoints[i];
        text += QStringLiteral("wo %1 ").arg(i % 10) + QString::fromUcs4(&codePoint, 1);
    }
    ASSERT_GE(codePoints.size(), 140);
    const BusyCores busy;
    ASSERT_TRUE(busy.running());
    ASSERT_TRUE(s_form->activate(QStringLiteral("area")));
    deliver(text, typingAt(120), 120000);
    s_form->waitForQuiet(1500, 30000); // a busy receiver is seconds behind
    EXPECT_EQ(contents().area, text);
}

// A keymap with no free keycode: what the layout has is typed, every run of other characters is
// pasted in the middle of typing, and the user's clipboard is back afterwards. On a Cyrillic
// group Latin letters are pasted too, and Ctrl+V goes out on V's key of the Latin group.
TEST_F(LiveTypingTest, PastesWhatNoSpareKeyCanCarryWhileTypingTheRest)
{
    struct Row
    {
        const char* layout;
        int group;
    };
    const Row rows[] = {{"us", 0}, {"us,ru", 1}};
    m_layoutChanged = true;
    const BusyCores busy;
    ASSERT_TRUE(busy.running());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.layout);
        ASSERT_TRUE(s_form->clear());
        ASSERT_TRUE(X11Session::setLayout({"-layout", row.layout}));
        X11Session::lockGroup(row.group);
        ASSERT_EQ(X11Session::bindEveryFreeKeycode(), 0) << "a keycode is still free";
        ASSERT_EQ(X11Session::lockedGroup(), row.group);
        const QString earlier = QStringLiteral("earlier \u2713 text");
        ASSERT_TRUE(s_form->setClipboard(earlier));
        ASSERT_TRUE(s_form->activate(QStringLiteral("area")));
        deliver(mixedText, typingAt(120), 120000);
        s_form->waitForQuiet(1500, 30000);
        EXPECT_EQ(contents().area, mixedText);
        EXPECT_EQ(s_form->clipboard(), std::optional<std::optional<QString>>(earlier));
        X11Session::lockGroup(0);
    }
    ASSERT_TRUE(X11Session::setLayout({"-layout", "us"}));
    m_layoutChanged = false;
    EXPECT_EQ(X11Session::keymapDump(), *s_pristineKeymap);
}

TEST_F(LiveTypingTest, AKeyCodeWithNoKeyIsReportedNotSkipped)
{
    ASSERT_TRUE(s_form->activate(QStringLiteral("area")));
    const PostFailure failure = s_environment->poster->post(Keystroke::key(200));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->contains(QStringLiteral("200"))) << failure->toStdString();
    EXPECT_EQ(s_environment->poster->post(Keystroke::key(Keystroke::returnKey)), std::nullopt);
}

TEST_F(LiveTypingTest, LockedModifiersDoNotChangeWhatArrivesAndStayLocked)
{
    // Caps Lock would invert letters; Num Lock must not matter for digits and operators.
    const QString text = QStringLiteral(
        "Hello WORLD \u00c4rger \u00e9COLE stra\u00dfe \u0416\u0436 Xy 0123456789 +-*/.,");
    struct Row
    {
        const char* name;
        unsigned locks;
    };
    const Row rows[] = {
        {"Caps Lock", LockMask}, {"Num Lock", Mod2Mask}, {"both", LockMask | Mod2Mask}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(s_form->clear());
        X11Session::lockModifiers(LockMask | Mod2Mask, row.locks);
        ASSERT_TRUE(s_form->activate(QStringLiteral("area")));
        deliver(text, typingAt(TypingSettings::maximumSpeed));
        EXPECT_EQ(contents().area, text);
        EXPECT_EQ(X11Session::lockedModifiers() & (LockMask | Mod2Mask), row.locks);
        X11Session::lockModifiers(LockMask | Mod2Mask, 0);
    }
}

TEST_F(LiveTypingTest, TypesExactlyOnTheSecondGroupOfATwoGroupLayout)
{
    m_layoutChanged = true;
    ASSERT_TRUE(X11Session::setLayout({"-layout", "us,ru"}));
    const QString twoGroups = X11Session::keymapDump();
    X11Session::lockGroup(1);
    ASSERT_TRUE(s_form->activate(QStringLiteral("area")));
    const QString text =
        QStringLiteral("Latin abc XYZ, \u043a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430 "
                       "\u0401\u0436! 1+2=3 ?");
    deliver(text, typingAt(TypingSettings::maximumSpeed));
    EXPECT_EQ(contents().area, text);
    // The paste chord too: V is not on the Cyrillic group.
    ASSERT_TRUE(s_form->clear());
    deliver(QStringLiteral("\u043f\u0430\u0441\u0442\u0430 paste"), pasting());
    EXPECT_EQ(contents().area, QStringLiteral("\u043f\u0430\u0441\u0442\u0430 paste"));
    EXPECT_EQ(X11Session::lockedGroup(), 1);
    pumpFor(X11KeystrokePoster::restoreDelayMs + 500);
    EXPECT_EQ(X11Session::keymapDump(), twoGroups);

    X11Session::lockGroup(0);
    ASSERT_TRUE(X11Session::setLayout({"-layout", "us"}));
    m_layoutChanged = false;
    EXPECT_EQ(X11Session::keymapDump(), *s_pristineKeymap);
}

TEST_F(LiveTypingTest, PasteLeavesTheClipboardAsItWas)
{
    struct Row
    {
        const char* name;
        std::optional<QString> earlier;
    };
    const Row rows[] = {
        {"plain text", QStringLiteral("earlier \u2713 text")},
        {"empty string", QString()},
        {"nothing", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(s_form->clear());
        ASSERT_TRUE(s_form->setClipboard(row.earlier));
        ASSERT_TRUE(s_form->activate(QStringLiteral("area")));
        deliver(QStringLiteral("pasted \U0001F642 text"), pasting());
        EXPECT_EQ(contents().area, QStringLiteral("pasted \U0001F642 text"));
        EXPECT_EQ(s_form->clipboard(), std::optional<std::optional<QString>>(row.earlier));
    }
}

TEST_F(LiveTypingTest, StopMidDeliveryLeavesNoKeyDownCapsLockAndKeymapAsTheyWere)
{
    QString text;
    for (int i = 0; i < 20; ++i)
        text += QStringLiteral("Ab\u00e7\u0434\u03a9\u6f22\U0001F600 ");
    X11Session::setCapsLock(true);
    ASSERT_TRUE(s_form->activate(QStringLiteral("area")));
    TypingController controller(environmentWith(typingAt(40)));
    controller.deliver(snippet(text));
    pumpFor(900);
    ASSERT_TRUE(controller.isTyping());
    controller.stop();
    pumpFor(50);

    EXPECT_EQ(X11Session::keysDown(), QStringList());
    EXPECT_TRUE(X11Session::capsLocked());
    const QString typed = contents().area;
    EXPECT_FALSE(typed.isEmpty());
    EXPECT_LT(typed.size(), text.size());
    EXPECT_TRUE(text.startsWith(typed)) << "typed so far: " << typed.toStdString();
    expectKeymapRestored();
}

TEST_F(LiveTypingTest, PrepareWaitsWhileControlIsHeldButNotForCapsLock)
{
    int done = 0;
    X11Session::setCapsLock(true);
    waitForModifierRelease(s_x11, std::make_shared<Cancellation>(), [&] { ++done; });
    pumpUntil([&] { return done > 0; });
    EXPECT_EQ(done, 1) << "Caps Lock is not a held modifier";

    ASSERT_TRUE(runXdotool({"keydown", "ctrl"}));
    waitForModifierRelease(s_x11, std::make_shared<Cancellation>(), [&] { ++done; });
    pumpFor(500);
    EXPECT_EQ(done, 1) << "went on while Control was held";
    ASSERT_TRUE(runXdotool({"keyup", "ctrl"}));
    pumpUntil([&] { return done >= 2; });
    EXPECT_EQ(done, 2);
}

TEST_F(LiveTypingTest, PrepareWaitsWhileAnotherClientHoldsTheKeyboard)
{
    // A launcher still handling the key that started us: its grab would take our keystrokes.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync,
                            CurrentTime),
              GrabSuccess);
    XSync(other, False);
    int done = 0;
    waitForModifierRelease(s_x11, std::make_shared<Cancellation>(), [&] { ++done; });
    pumpFor(300);
    EXPECT_EQ(done, 0) << "went on while another client held the keyboard";
    XUngrabKeyboard(other, CurrentTime);
    XSync(other, False);
    pumpUntil([&] { return done > 0; });
    EXPECT_EQ(done, 1);
    XCloseDisplay(other);
}

TEST_F(LiveTypingTest, PrepareLeavesOurOwnMenusGrabAlone)
{
    // Our connection holds the keyboard as Qt's does for an open menu; the check for another
    // client's grab must not take it over and let it go.
    Display* display = s_x11->display();
    ASSERT_EQ(XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync,
                            GrabModeAsync, CurrentTime),
              GrabSuccess);
    XSync(display, False);
    int done = 0;
    waitForModifierRelease(
        s_x11, std::make_shared<Cancellation>(), [&] { ++done; }, [] { return true; });
    pumpUntil([&] { return done > 0; });
    EXPECT_EQ(done, 1);

    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync,
                            CurrentTime),
              AlreadyGrabbed)
        << "the menu lost its grab";
    XCloseDisplay(other);
    XUngrabKeyboard(display, CurrentTime);
    XSync(display, False);
}

TEST_F(LiveTypingTest, TypesExactlyIntoXterm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("typed.txt"));
    const QString title =
        QStringLiteral("keyloom-xterm-") + QString::number(QCoreApplication::applicationPid());
    QProcess xterm;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    xterm.setProcessEnvironment(environment);
    // Raw input so every byte reaches cat at once; the shell quotes the path.
    xterm.start(QStringLiteral("xterm"), {"-u8", "-T", title, "-e", "sh", "-c",
                                          "stty raw -echo; exec cat > \"$1\"", "sh", file});
    ASSERT_TRUE(xterm.waitForStarted(10000));
    QProcess search;
    search.start(QStringLiteral("xdotool"), {"search", "--sync", "--name", title});
    pumpUntil([&] { return search.state() == QProcess::NotRunning; }, 15000);
    const QString window = QString::fromUtf8(search.readAllStandardOutput()).split('\n').value(0);
    ASSERT_FALSE(window.isEmpty()) << "xterm window not found";
    ASSERT_TRUE(runXdotool({"windowactivate", "--sync", window}));
    pumpFor(300);

    const QString text = mixedText;
    deliver(text, typingAt(TypingSettings::maximumSpeed));
    QString received;
    QString expected = text;
    expected.replace(QLatin1Char('\n'), QLatin1Char('\r')); // raw mode: Return reads as CR
    pumpUntil(
        [&] {
            QFile typed(file);
            if (typed.open(QIODevice::ReadOnly))
                received = QString::fromUtf8(typed.readAll());
            return received == expected;
        },
        10000, 50);
    EXPECT_EQ(received, expected);
    xterm.kill();
    xterm.waitForFinished(5000);
}
} // namespace
