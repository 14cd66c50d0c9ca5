// Pacing and fidelity of typing into a real X client (the test form), next to xdotool typing
// the same corpus at the same rate. Prints one row per typist and rate:
//   characters wrong or lost (code-point edit distance between what was typed and what the
//   form received), and the interval between the first key presses of consecutive characters
//   as the form saw them: mean, mean deviation from 1/speed, and p99 of |deviation|.
// Run inside an X session: bench/typing_pacing/run.sh BUILD_DIR [--chars N] [--rates 25,120]
//   [--corpus mixed|latin]  (mixed scripts, the default, or everyday Latin-script text)
#include "FormClient.h"
#include "typing/TypingController.h"
#include "typing/x11/X11Connection.h"
#include "typing/x11/X11TypingEnvironment.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QProcess>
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
};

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

std::vector<QJsonObject> typeWithKeyloom(FormClient& form, const QString& text, double rate)
{
    TypingEnvironment environment =
        makeX11TypingEnvironment(std::make_shared<X11Connection>(), [rate] {
            TypingSettings settings;
            settings.mode = TypingMode::type;
            settings.charactersPerSecond = rate;
            settings.humanize = false;
            return settings;
        });
    TypingController controller(environment);
    controller.deliver(Snippet{QUuid::createUuid(), QStringLiteral("bench"), text});
    while (controller.isTyping())
        pumpFor(5);
    form.waitForQuiet(1500, 30000);
    return form.events();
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
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--chars"))
            count = arguments[i + 1].toInt();
        else if (arguments[i] == QLatin1String("--corpus"))
            latin = arguments[i + 1] == QLatin1String("latin");
        else if (arguments[i] == QLatin1String("--rates")) {
            rates.clear();
            for (const QString& rate : arguments[i + 1].split(QLatin1Char(',')))
                rates << rate.toDouble();
        }
    }

    FormClient form;
    if (!form.start()) {
        std::fprintf(stderr, "the test form did not start\n");
        return 1;
    }
    const QString text = corpus(count, latin);
    std::printf("%-8s %6s %6s %11s %10s %9s %10s\n", "typist", "chars/s", "chars", "wrong/lost",
                "mean ms", "mean dev", "p99 |dev|");
    std::vector<Result> results;
    for (double rate : rates) {
        for (const QString& typist : {QStringLiteral("keyloom"), QStringLiteral("xdotool")}) {
            form.clear();
            form.activate(QStringLiteral("area"));
            pumpFor(500);
            form.forgetEvents();
            const auto events = typist == QLatin1String("keyloom")
                                    ? typeWithKeyloom(form, text, rate)
                                    : typeWithXdotool(form, text, rate);
            const Result r = measure(typist, rate, text, events);
            std::printf("%-8s %6.0f %6d %11zu %10.3f %+8.2f%% %8.3fms\n", qPrintable(r.typist),
                        r.rate, r.characters, r.wrong, r.meanIntervalMs, r.meanDeviationPercent,
                        r.p99DeviationMs);
            std::fflush(stdout);
            pumpFor(1500); // let the keymap settle between runs
        }
    }
    return 0;
}
