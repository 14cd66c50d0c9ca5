// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// Time from starting `keyloom type N` to the first keystroke the focused window sees, with the
// app already running: the command's own start, the request over the control socket, and the
// delivery's wait for released modifiers plus its settle pause before the first key. Also the
// time until the command exits (the delivery has ended), and the whole run of `keyloom stop`, a
// command answered at once. Prints median, min and max.
// Run inside an X session: bench/control/run.sh BUILD_DIR [runs]
#include "FormClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

qint64 nowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%s: median %.1f ms, min %.1f ms, max %.1f ms over %zu runs\n", what,
                ms[ms.size() / 2], ms.front(), ms.back(), ms.size());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const QString keyloom = QStringLiteral(KEYLOOM_PATH);

    // One short snippet in this session's own preferences.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/keyloom");
    QDir().mkpath(config);
    QFile prefs(config + QStringLiteral("/Keyloom.json"));
    if (!prefs.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(prefs.fileName()));
        return 1;
    }
    const QByteArray list =
        R"([{"id":"11111111-1111-4111-8111-111111111111","title":"Bench","text":"ok"}])";
    prefs.write(R"({"snippets":{"$data":")" + list.toBase64() + R"("}})");
    prefs.close();

    QProcess app_;
    app_.start(keyloom, {});
    if (!app_.waitForStarted(10000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(keyloom));
        return 1;
    }
    FormClient form;
    if (!form.start() || !form.activate()) {
        std::fprintf(stderr, "the test form did not start or take the focus\n");
        return 1;
    }
    // The app is ready once it answers a command.
    for (int i = 0; i < 100 && QProcess::execute(keyloom, {QStringLiteral("stop")}) != 0; ++i)
        QThread::msleep(100);

    std::vector<double> firstKey;
    std::vector<double> exited;
    for (int i = 0; i < runs; ++i) {
        form.clear();
        form.forgetEvents();
        QProcess command;
        const qint64 start = nowNanoseconds();
        command.start(keyloom, {QStringLiteral("type"), QStringLiteral("1")});
        const auto key = form.waitFor(
            [](const QJsonObject& e) { return e.value("event").toString() == "key"; }, 10000);
        if (!command.waitForFinished(10000) || command.exitCode() != 0 || !key) {
            std::fprintf(stderr, "run %d: no keystroke or the command failed\n", i + 1);
            return 1;
        }
        const qint64 end = nowNanoseconds();
        firstKey.push_back((form.events()[*key].value("t").toDouble() - double(start)) / 1e6);
        exited.push_back(double(end - start) / 1e6);
        form.waitForQuiet(200, 3000);
    }
    // The command's own cost: a command that is answered at once.
    std::vector<double> roundTrip;
    for (int i = 0; i < runs; ++i) {
        const qint64 start = nowNanoseconds();
        if (QProcess::execute(keyloom, {QStringLiteral("stop")}) != 0) {
            std::fprintf(stderr, "keyloom stop failed\n");
            return 1;
        }
        roundTrip.push_back(double(nowNanoseconds() - start) / 1e6);
    }
    report("keyloom type N to the first keystroke", firstKey);
    report("keyloom type N to its exit (2 characters at 25/s)", exited);
    report("keyloom stop, start to exit (process start and one request)", roundTrip);

    QProcess::execute(keyloom, {QStringLiteral("quit")});
    app_.waitForFinished(5000);
    return 0;
}
