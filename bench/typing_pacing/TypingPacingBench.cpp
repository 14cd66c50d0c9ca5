// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// Pacing and fidelity of typing into a real client (the test form), next to xdotool (X11) or
// wtype (Wayland) typing the same corpus at the same rate. Prints one row per typist and rate:
//   characters wrong or lost (code-point edit distance between what was typed and what the
//   form received), and the interval between the first key presses of consecutive characters
//   as the form saw them: mean, mean deviation from 1/speed, and p99 of |deviation|.
// Run inside an X session: bench/typing_pacing/run.sh BUILD_DIR [--chars N] [--rates 25,120]
//   [--corpus mixed|latin|wide]  (mixed scripts, the default, everyday Latin-script text, or
//   more characters off the layout than there are free keys)
// or in a headless sway: bench/typing_pacing/run_wayland.sh BUILD_DIR [the same options]
//   [--runs N] (repeat each row)  [--hogs N] (busy loops running beside the typing)
//   [--receiver xterm]  (type into xterm instead: speed is the delivery's own duration, as
//   xterm tells nothing of when each key arrived)
// The keyloom rows also give the keymap changes the delivery made (on Wayland: the keymaps its
// virtual keyboard uploaded).
#include "FormClient.h"
#include "typing/TypingController.h"
#include "typing/wayland/VirtualKeyboardPoster.h"
#include "typing/wayland/WaylandTypingEnvironment.h"
#include "typing/x11/X11Connection.h"
#include "typing/x11/X11KeystrokePoster.h"
#include "typing/x11/X11TypingEnvironment.h"
#include "wayland/WaylandConnection.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QProcess>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextBoundaryFinder>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
const char* const corpusLines[] = {
    "The quick brown fox jumps over the lazy dog; 0123456789 (x+y)*z = {a, b} [c] <d> @#$%&!?\n",
    "Voix ambiguë d'un cœur qui, au zéphyr, préfère les jattes de kiwis. Übergrößenträger\t",
    "Łódź, Žluťoučký kůň úpěl ďábelské ódy; Árvíztűrő tükörfúrógép. ÆØÅ æøå ß ÿ\n",
    "Съешь же ещё этих мягких французских булок, да выпей чаю. Ξεσκεπάζω την ψυχοφθόρα βδελυγμία\t",
    "いろはにほへと ちりぬるを 漢字とカタカナ 한국어 텍스트 中文字符\n",
    "Emoji 👨‍👩‍👧‍👦 🇩🇪 🇯🇵 👍🏽 ❤️ 🙂 and marks e\u0301 "
    "a\u0308 "
    "n\u0303\n",
};

// Everyday snippet text: ASCII with the accented letters of a few Latin-script languages, few
// enough distinct missing characters that they all fit the spare keycodes at once.
const char* const latinLines[] = {
    "Dear Mr. Müller, thank you for your order #4711 (2 items).\n",
    "Best regards,\tJosé Núñez — café crème & naïve façade.\n",
    "user.name@example.com\tcorrect-horse-battery-staple\n",
};

// More distinct characters off the layout than any keyboard has free keys for (400 ideographs in
// turn, a space after every eight): the spare keys are rebound over and over.
QString wideCorpus(int characters)
{
    QString text;
    for (int i = 0; i < characters; ++i)
        text += (i % 9 == 8) ? QChar(u' ') : QChar(char16_t(0x4e00 + (i - i / 9) % 400));
    return text;
}

QString corpus(int characters, bool latin)
{
    QString text;
    int count = 0;
    for (int line = 0; count < characters; ++line) {
        const QString next = latin ? QString::fromUtf8(latinLines[line % std::size(latinLines)])
                                   : QString::fromUtf8(corpusLines[line % std::size(corpusLines)]);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, next);
        int start = 0;
        for (int end = finder.toNextBoundary(); end > 0 && count < characters;
             end = finder.toNextBoundary()) {
            text += next.mid(start, end - start);
            start = end;
            ++count;
        }
    }
    return text;
}

QStringList characters(const QString& text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int start = 0;
    for (int end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        result << text.mid(start, end - start);
        start = end;
    }
    return result;
}

std::size_t editDistance(const QList<uint>& a, const QList<uint>& b)
{
    std::vector<std::size_t> previous(std::size_t(b.size()) + 1), current(previous.size());
    for (std::size_t j = 0; j < previous.size(); ++j)
        previous[j] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = std::size_t(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const std::size_t substitute = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({substitute, previous[j] + 1, current[j - 1] + 1});
        }
        std::swap(previous, current);
    }
    return previous[std::size_t(b.size())];
}

void pumpFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

struct Result
{
    QString typist;
    double rate = 0;
    int characters = 0;
    std::size_t wrong = 0;
    double meanIntervalMs = 0;
    double meanDeviationPercent = 0;
    double p99DeviationMs = 0;
    std::size_t keymapChanges = 0;
};

std::size_t g_keymapChanges = 0;

// Compares what the form received with the corpus and measures the press intervals.
Result measure(const QString& typist, double rate, const QString& text,
               const std::vector<QJsonObject>& events)
{
    Result result{typist, rate, int(characters(text).size())};
    QString received;
    std::vector<double> pressTimes; // ns of each key event with text
    std::vector<QString> pressTexts;
    for (const QJsonObject& event : events) {
        if (event.value("event") != "key")
            continue;
        received += event.value("text").toString();
        pressTimes.push_back(event.value("t").toDouble());
        pressTexts.push_back(event.value("text").toString());
    }
    result.wrong = editDistance(text.toUcs4(), received.toUcs4());

    // The first press of each character: walk the characters, consuming as many presses as the
    // character has code points (one per press).
    std::vector<double> starts;
    std::size_t press = 0;
    for (const QString& character : characters(text)) {
        if (press >= pressTimes.size())
            break;
        starts.push_back(pressTimes[press]);
        int codePoints = int(character.toUcs4().size());
        if (character == QLatin1String("\r\n"))
            codePoints = 1;
        press += std::size_t(codePoints);
    }
    const double expectedNs = 1e9 / rate;
    std::vector<double> deviations;
    double sum = 0;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        const double interval = starts[i] - starts[i - 1];
        sum += interval;
        deviations.push_back(std::abs(interval - expectedNs));
    }
    if (!deviations.empty()) {
        const double mean = sum / double(deviations.size());
        result.meanIntervalMs = mean / 1e6;
        result.meanDeviationPercent = (mean - expectedNs) / expectedNs * 100;
        std::sort(deviations.begin(), deviations.end());
        result.p99DeviationMs = deviations[std::size_t(double(deviations.size() - 1) * 0.99)] / 1e6;
    }
    return result;
}

bool onWayland()
{
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

std::vector<QJsonObject> typeWithKeyloom(FormClient& form, const QString& text, double rate)
{
    auto settings = [rate] {
        TypingSettings settings;
        settings.mode = TypingMode::type;
        settings.charactersPerSecond = rate;
        settings.humanize = false;
        return settings;
    };
    static std::shared_ptr<WaylandConnection> connection =
        onWayland() ? std::shared_ptr<WaylandConnection>(WaylandConnection::open()) : nullptr;
    TypingEnvironment environment =
        onWayland() ? makeWaylandTypingEnvironment(connection, {}, settings)
                    : makeX11TypingEnvironment(std::make_shared<X11Connection>(), settings);
    // Keymap changes: the X server's, or the keymaps our virtual keyboard uploaded.
    const auto changes = [poster = environment.poster.get()]() -> std::size_t {
        if (const auto* x11 = dynamic_cast<X11KeystrokePoster*>(poster))
            return x11->keymapChangeCount();
        if (const auto* keyboard = dynamic_cast<VirtualKeyboardPoster*>(poster))
            return keyboard->keymapChangeCount();
        return 0;
    };
    const std::size_t changesBefore = changes();
    TypingController controller(environment);
    controller.deliver(Snippet{QUuid::createUuid(), QStringLiteral("bench"), text});
    while (controller.isTyping())
        pumpFor(5);
    g_keymapChanges = changes() - changesBefore;
    form.waitForQuiet(1500, 30000);
    return form.events();
}

// Types into xterm running `cat` in raw mode; returns what arrived and the delivery's seconds.
std::pair<QString, double> typeIntoXterm(const QString& text, double rate)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("typed.txt"));
    const QString title = QStringLiteral("keyloom-bench-xterm");
    QProcess xterm;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    xterm.setProcessEnvironment(environment);
    xterm.start(QStringLiteral("xterm"), {"-u8", "-T", title, "-e", "sh", "-c",
                                          "stty raw -echo; exec cat > \"$1\"", "sh", file});
    xterm.waitForStarted(10000);
    QProcess search;
    search.start(QStringLiteral("xdotool"), {"search", "--sync", "--name", title});
    search.waitForFinished(15000);
    const QString window = QString::fromUtf8(search.readAllStandardOutput()).split('\n').value(0);
    runXdotool({"windowactivate", "--sync", window});
    pumpFor(500);

    TypingEnvironment typing = makeX11TypingEnvironment(std::make_shared<X11Connection>(), [rate] {
        TypingSettings settings;
        settings.mode = TypingMode::type;
        settings.charactersPerSecond = rate;
        settings.humanize = false;
        return settings;
    });
    auto* poster = dynamic_cast<X11KeystrokePoster*>(typing.poster.get());
    const std::size_t changesBefore = poster ? poster->keymapChangeCount() : 0;
    TypingController controller(typing);
    QElapsedTimer clock;
    clock.start();
    controller.deliver(Snippet{QUuid::createUuid(), QStringLiteral("bench"), text});
    while (controller.isTyping())
        pumpFor(5);
    // The preparation before the first key (0.15 s) is not typing time.
    const double seconds = double(clock.nsecsElapsed()) / 1e9 - 0.15;
    g_keymapChanges = poster ? poster->keymapChangeCount() - changesBefore : 0;
    QString expected = text;
    expected.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    QString received;
    QDeadlineTimer settle(20000);
    while (!settle.hasExpired()) {
        QFile typed(file);
        if (typed.open(QIODevice::ReadOnly))
            received = QString::fromUtf8(typed.readAll());
        if (received == expected)
            break;
        pumpFor(100);
    }
    xterm.kill();
    xterm.waitForFinished(5000);
    received.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return {received, seconds};
}

std::vector<QJsonObject> typeWithXdotool(FormClient& form, const QString& text, double rate)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    file.write(text.toUtf8());
    file.flush();
    const int delayMs = int(std::lround(1000.0 / rate));
    QProcess xdotool;
    if (onWayland())
        xdotool.start(QStringLiteral("wtype"), {"-d", QString::number(delayMs), text});
    else
        xdotool.start(QStringLiteral("xdotool"),
                      {"type", "--delay", QString::number(delayMs), "--file", file.fileName()});
    xdotool.waitForStarted();
    while (xdotool.state() != QProcess::NotRunning)
        pumpFor(20);
    form.waitForQuiet(1500, 30000);
    return form.events();
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int count = 2000;
    QList<double> rates{25, 120};
    bool latin = false;
    bool wide = false;
    int runs = 1;
    int hogs = 0;
    bool xterm = false;
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--chars"))
            count = arguments[i + 1].toInt();
        else if (arguments[i] == QLatin1String("--runs"))
            runs = arguments[i + 1].toInt();
        else if (arguments[i] == QLatin1String("--receiver"))
            xterm = arguments[i + 1] == QLatin1String("xterm");
        else if (arguments[i] == QLatin1String("--hogs"))
            hogs = arguments[i + 1].toInt();
        else if (arguments[i] == QLatin1String("--corpus")) {
            latin = arguments[i + 1] == QLatin1String("latin");
            wide = arguments[i + 1] == QLatin1String("wide");
        } else if (arguments[i] == QLatin1String("--rates")) {
            rates.clear();
            for (const QString& rate : arguments[i + 1].split(QLatin1Char(',')))
                rates << rate.toDouble();
        }
    }

    if (xterm) {
        const QString text = wide ? wideCorpus(count) : corpus(count, latin);
        const int characters = int(::characters(text).size());
        std::printf("%-8s %6s %6s %11s %10s %9s %8s\n", "xterm", "chars/s", "chars", "wrong/lost",
                    "mean ms", "mean dev", "changes");
        for (double rate : rates) {
            for (int run = 0; run < runs; ++run) {
                const auto [received, seconds] = typeIntoXterm(text, rate);
                const double meanMs = seconds * 1000.0 / characters;
                std::printf("%-8s %6.0f %6d %11zu %10.3f %+8.2f%% %8zu\n", "keyloom", rate,
                            characters, editDistance(text.toUcs4(), received.toUcs4()), meanMs,
                            (meanMs * rate / 1000.0 - 1) * 100, g_keymapChanges);
                std::fflush(stdout);
                pumpFor(1500);
            }
        }
        return 0;
    }

    FormClient form;
    if (!form.start()) {
        std::fprintf(stderr, "the test form did not start\n");
        return 1;
    }
    const QString text = wide ? wideCorpus(count) : corpus(count, latin);
    // Busy loops, one process each, stopped by their own ids when the bench ends.
    std::vector<std::unique_ptr<QProcess>> busy;
    for (int i = 0; i < hogs; ++i) {
        busy.push_back(std::make_unique<QProcess>());
        busy.back()->start(QStringLiteral("sh"), {"-c", "while :; do :; done"});
    }
    std::printf("%-8s %6s %6s %11s %10s %9s %10s %8s\n", "typist", "chars/s", "chars",
                "wrong/lost", "mean ms", "mean dev", "p99 |dev|", "changes");
    std::vector<Result> results;
    for (double rate : rates) {
        const QString other = onWayland() ? QStringLiteral("wtype") : QStringLiteral("xdotool");
        for (int run = 0; run < runs; ++run)
        for (const QString& typist : {QStringLiteral("keyloom"), other}) {
            if (runs > 1 && typist != QLatin1String("keyloom"))
                continue;
            form.clear();
            if (onWayland()) {
                QProcess swaymsg;
                swaymsg.start(QStringLiteral("swaymsg"),
                              {QStringLiteral("[title=\"Keyloom test form\"] focus")});
                swaymsg.waitForFinished(5000);
            }
            form.activate(QStringLiteral("area"));
            pumpFor(500);
            form.forgetEvents();
            const auto events = typist == QLatin1String("keyloom")
                                    ? typeWithKeyloom(form, text, rate)
                                    : typeWithXdotool(form, text, rate);
            Result r = measure(typist, rate, text, events);
            r.keymapChanges = typist == QLatin1String("keyloom") ? g_keymapChanges : 0;
            std::printf("%-8s %6.0f %6d %11zu %10.3f %+8.2f%% %8.3fms %8zu\n", qPrintable(r.typist),
                        r.rate, r.characters, r.wrong, r.meanIntervalMs, r.meanDeviationPercent,
                        r.p99DeviationMs, r.keymapChanges);
            std::fflush(stdout);
            pumpFor(1500); // let the keymap settle between runs
        }
    }
    for (auto& process : busy) {
        process->kill();
        process->waitForFinished(2000);
    }
    return 0;
}
