// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// The Wayland typing environment against real Wayland clients in a headless sway: the test form
// (Qt) and a GTK 3 text view, through the virtual keyboard and the data-control clipboard.
// Runs inside waysession.sh.
#include "FormClient.h"
#include "support/EventLoopWait.h"
#include "typing/TypingController.h"
#include "typing/wayland/DataControlClipboard.h"
#include "typing/wayland/SeatKeymap.h"
#include "typing/wayland/WaylandTypingEnvironment.h"
#include "wayland/WaylandConnection.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <ostream>

static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {
// Scripts and sequences that a layout lacks: accents precomposed and combining, other Latin,
// Cyrillic, Greek, CJK, emoji with joiners, flags and skin tones, tabs and newlines.
const QString mixedText =
    QString::fromUtf8("Plain ASCII: {x} [y] ~@#$%^&*_+|<>?\n"
                      "Latin-1: café naïve Ñandú ÆØÅ ß ÿ ¿¡ «»\n"
                      "Other Latin: Łódź Œuvre ĞİŞ ő ű Ž Ș\n"
                      "Cyrillic: Съешь же ещё этих булок\tGreek: Ωμέγα ΣΊΣΥΦΟΣ\n"
                      "CJK: 漢字かなカナ한국어\n"
                      "Emoji: 👨‍👩‍👧‍👦 🇩🇪 👍🏽 ❤️\n"
                      "Combining: e\u0301 a\u0308\u0301 n\u0303 end");

// A command to the session's seat keyboard (waysession.sh).
void seatCommand(const QByteArray& command)
{
    QFile seat(qEnvironmentVariable("KEYLOOM_SEAT"));
    ASSERT_TRUE(seat.open(QIODevice::WriteOnly)) << "no seat keyboard to command";
    seat.write(command + '\n');
}

bool swaymsg(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("swaymsg"), arguments);
    return process.waitForFinished(5000) && process.exitCode() == 0;
}

// Focuses the window with this title once sway has mapped it.
bool focusTitle(const QString& title)
{
    return pumpUntil([&] { return swaymsg({QStringLiteral("[title=\"%1\"] focus").arg(title)}); },
                     10000);
}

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

// The GTK receiver: its text arrives in a file.
class GtkReceiver
{
public:
    bool start()
    {
        m_out = m_dir.filePath(QStringLiteral("gtk.txt"));
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral("python3"), {QStringLiteral(KEYLOOM_GTK_RECEIVER), m_out});
        return m_process.waitForStarted(5000) && focus();
    }
    bool focus()
    {
        focusTitle(QStringLiteral("Keyloom GTK receiver"));
        return pumpUntil([&] { return QFile::exists(m_out + QStringLiteral(".focused")); }, 15000);
    }
    QString text() const
    {
        QFile file(m_out);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }
    ~GtkReceiver()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

private:
    QTemporaryDir m_dir;
    QString m_out;
    QProcess m_process;
};

class WaylandTypingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_connection = WaylandConnection::open().release();
        ASSERT_NE(s_connection, nullptr) << "no compositor";
        s_form = new FormClient;
        ASSERT_TRUE(s_form->start()) << "the test form did not start";
    }

    static void TearDownTestSuite()
    {
        delete s_form;
        s_form = nullptr;
    }

    static std::shared_ptr<WaylandConnection> connection()
    {
        // Shared, never closed while the suite runs.
        static std::shared_ptr<WaylandConnection> shared(s_connection, [](WaylandConnection*) {});
        return shared;
    }

    static TypingEnvironment environmentWith(const TypingSettings& settings)
    {
        static std::optional<TypingSettings> current;
        static TypingEnvironment environment =
            makeWaylandTypingEnvironment(connection(), {}, [] { return *current; });
        current = settings;
        return environment;
    }

    static void deliver(const QString& text, const TypingSettings& settings)
    {
        TypingController controller(environmentWith(settings));
        ASSERT_NE(controller.deliver(Snippet{QUuid::createUuid(), QStringLiteral("t"), text}),
                  nullptr)
            << "not trusted";
        EXPECT_TRUE(pumpUntil([&] { return !controller.isTyping(); }, 120000))
            << "delivery did not finish in time";
    }

    static bool focusForm()
    {
        if (!focusTitle(QStringLiteral("Keyloom test form")))
            return false;
        pumpFor(200);
        return s_form->activate(QStringLiteral("area"));
    }

    static QString formText()
    {
        s_form->waitForQuiet(300, 10000);
        return s_form->contents().value_or(FormClient::Contents{}).area;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_form->clear());
        ASSERT_TRUE(focusForm()) << "the form did not get the keyboard";
    }

    static inline WaylandConnection* s_connection = nullptr;
    static inline FormClient* s_form = nullptr;
};

TEST_F(WaylandTypingTest, AccessNeedsTheVirtualKeyboardAndForPastingTheClipboard)
{
    EXPECT_EQ(WaylandAccess::accessProblem(s_connection, true), QString());
    EXPECT_NE(WaylandAccess::accessProblem(nullptr, false), QString());
}

TEST_F(WaylandTypingTest, TypesMixedScriptsExactlyIntoQtAndGtk)
{
    deliver(mixedText, typingAt(120));
    EXPECT_EQ(formText(), mixedText);

    GtkReceiver gtk;
    ASSERT_TRUE(gtk.start()) << "the GTK receiver did not get the keyboard";
    deliver(mixedText, typingAt(120));
    pumpUntil([&] { return gtk.text() == mixedText; }, 10000);
    EXPECT_EQ(gtk.text(), mixedText);
}

TEST_F(WaylandTypingTest, MoreMissingSymbolsThanFreeKeysAreSwappedInBatches)
{
    // Far more distinct symbols than the free keycodes of "us" hold at once, each typed twice
    // so a rebound key would show up as a wrong character.
    QString text;
    for (char32_t c = U'\u4e00'; c < U'\u4e00' + 90; ++c)
        text += QString::fromUcs4(&c, 1);
    text += text;
    deliver(text, typingAt(120));
    EXPECT_EQ(formText(), text);
}

TEST_F(WaylandTypingTest, StopEndsTypingAndNothingArrivesAfterwards)
{
    const QString text(400, QLatin1Char('x'));
    TypingController controller(environmentWith(typingAt(60)));
    controller.deliver(Snippet{QUuid::createUuid(), QStringLiteral("t"), text});
    pumpFor(1200);
    controller.stop();
    const QString atStop = formText();
    pumpFor(800);
    const QString later = formText();
    EXPECT_GT(atStop.size(), 10);
    EXPECT_LT(atStop.size(), text.size());
    EXPECT_EQ(later, atStop);
}

TEST_F(WaylandTypingTest, PastePutsTheSnippetThereAndTheWholeClipboardBack)
{
    DataControlClipboard user(connection());
    const DataControlClipboard::Formats before = {
        {QStringLiteral("text/plain;charset=utf-8"), QByteArray("what the user copied")},
        {QStringLiteral("application/x-keyloom-test"), QByteArray("\x00\x01binary", 8)}};
    user.set(before);
    ASSERT_TRUE(pumpUntil([&] { return user.offeredTypes().size() == 2; }, 5000));

    deliver(mixedText, pasting());
    EXPECT_EQ(formText(), mixedText);

    // The user's clipboard is back once the form has read the snippet, every format of it.
    std::optional<DataControlClipboard::Formats> after;
    ASSERT_TRUE(pumpUntil(
        [&] {
            std::optional<DataControlClipboard::Formats> read;
            bool done = false;
            user.save([&](auto formats) {
                read = formats;
                done = true;
            });
            pumpUntil([&] { return done; }, 3000);
            after = read;
            return after && *after == before;
        },
        15000))
        << "the clipboard holds "
        << (after ? QStringList([&] {
                        QStringList types;
                        for (const auto& [type, bytes] : *after)
                            types << type + QLatin1Char('=') + QString::fromLatin1(bytes.toHex());
                        return types;
                    }())
                        .join(QLatin1Char(' '))
                        .toStdString()
                  : std::string("nothing readable"));

    GtkReceiver gtk;
    ASSERT_TRUE(gtk.start());
    deliver(mixedText, pasting());
    pumpUntil([&] { return gtk.text() == mixedText; }, 15000);
    EXPECT_EQ(gtk.text(), mixedText);
}
// With no key left free for the characters the layout lacks, those are pasted amid typing.
TEST_F(WaylandTypingTest, WithNoFreeKeyTheCharactersOffTheLayoutArePasted)
{
    const auto freeKeys = [] {
        const auto keymap = SeatKeymap::fromText(connection()->seatKeymap());
        return keymap ? int(keymap->freeKeycodes().size()) : -1;
    };
    seatCommand("keymap full");
    ASSERT_TRUE(pumpUntil([&] { return freeKeys() == 0; }, 10000))
        << "the seat still has " << freeKeys() << " free keys";
    struct Plain
    {
        ~Plain() { seatCommand("keymap plain"); }
    } const plainAgain;
    ASSERT_TRUE(focusForm());

    DataControlClipboard user(connection());
    const DataControlClipboard::Formats before = {
        {QStringLiteral("text/plain;charset=utf-8"), QByteArray("what the user copied")}};
    user.set(before);
    ASSERT_TRUE(pumpUntil([&] { return user.offeredTypes().size() == 1; }, 5000));

    deliver(mixedText, typingAt(120));
    EXPECT_EQ(formText(), mixedText);

    std::optional<DataControlClipboard::Formats> after;
    EXPECT_TRUE(pumpUntil(
        [&] {
            bool done = false;
            user.save([&](auto formats) {
                after = formats;
                done = true;
            });
            pumpUntil([&] { return done; }, 3000);
            return after && *after == before;
        },
        15000))
        << "the user's clipboard did not come back";
}
} // namespace
